#include "tests/model/replayer.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTest>
#include <sstream>

namespace tonkelin::model {

namespace {

// The Qt key that a US layout gives for a virtual-key code, unshifted or shifted.
int qtKeyOf(int vk, bool shift) {
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
    switch (vk) {
        case '1':
            return shift ? Qt::Key_Exclam : Qt::Key_1;
        case '0':
            return shift ? Qt::Key_ParenRight : Qt::Key_0;
        case 186:
            return shift ? Qt::Key_Colon : Qt::Key_Semicolon;
        case 187:
            return shift ? Qt::Key_Plus : Qt::Key_Equal;
        case 188:
            return shift ? Qt::Key_Less : Qt::Key_Comma;
        case 189:
            return shift ? Qt::Key_Underscore : Qt::Key_Minus;
        case 190:
            return shift ? Qt::Key_Greater : Qt::Key_Period;
        case 191:
            return shift ? Qt::Key_Question : Qt::Key_Slash;
        default:
            return 0;
    }
}

Qt::MouseButton qtButton(int button) {
    return button == 2 ? Qt::RightButton : button == 4 ? Qt::MiddleButton : Qt::LeftButton;
}

Qt::KeyboardModifiers modifiers(const Event& e) {
    Qt::KeyboardModifiers m;
    if (e.shift) m |= Qt::ShiftModifier;
    if (e.ctrl) m |= Qt::ControlModifier;
    if (e.alt) m |= Qt::AltModifier;
    return m;
}

QString captionText(Caption c) {
    switch (c) {
        case Caption::Initial:
            return QString::fromUtf8("\u3000\u3000\u3000\u30FB");
        case Caption::Marker:
            return QString::fromUtf8("\u3000\u3000\u3000\uFF65");
        case Caption::Empty:
            break;
    }
    return {};
}

QString focusName(int f) {
    if (f == kFocusNone) return QStringLiteral("nothing");
    if (f == kFocusBox) return QStringLiteral("the message box");
    if (f < 0) return QStringLiteral("a widget of no interest");
    if (f < kKeyCount) return QStringLiteral("Command1(%1)").arg(f);
    static const char* const kNames[] = {"Check1",      "Check2",      "Combo1",     "Check3",
                                         "Command2(0)", "Command2(1)", "Command2(2)"};
    return QString::fromLatin1(kNames[f - kKeyCount]);
}

template <typename T>
QString show(const T& v) {
    std::ostringstream s;
    s << v;
    return QString::fromStdString(s.str());
}

QString hex(std::uint32_t v) {
    return QStringLiteral("0x%1").arg(v, 8, 16, QLatin1Char('0'));
}

}  // namespace

Replayer::Replayer(test::TestApp& app, const Model& model, QString runName)
    : m_app(app), m_model(model), m_runName(std::move(runName)) {
    m_app.yield.step = 0;
    m_app.yield.onYield = [this](std::uint32_t) { onYield(); };
    m_boxTimer.setInterval(0);
    connect(&m_boxTimer, &QTimer::timeout, this, &Replayer::pollForBox);
    m_boxTimer.start();
    if (qEnvironmentVariableIsSet("TONKELIN_MODEL_DEBUG"))
        connect(qApp, &QApplication::focusChanged, this, [](QWidget* from, QWidget* to) {
            qInfo("focus %s -> %s", from ? from->metaObject()->className() : "-",
                  to ? qPrintable(to->accessibleName() + to->metaObject()->className()) : "-");
        });
    const QString trace = qEnvironmentVariable("TONKELIN_MODEL_TRACE");
    if (!trace.isEmpty()) {
        m_trace.setFileName(trace);
        if (!m_trace.open(QIODevice::Append | QIODevice::Text))
            qWarning("cannot write %s", qPrintable(trace));
        m_trace.write(("== " + m_runName + "\n").toUtf8());
    }
}

bool Replayer::play(Node& node) {
    replay(node);
    if (m_failure.isEmpty() && m_sent.size() > 50000) {
        m_captureBase += m_sent.size();
        m_sent.clear();
    }
    return m_failure.isEmpty();
}

void Replayer::replay(Node& node) {
    const std::uint64_t number = ++m_count;
    m_recent.push_back("#" + std::to_string(m_count) + " " + std::string(2 * m_frames.size(), ' ') +
                       describe(node.event));
    if (m_recent.size() > 30) m_recent.pop_front();
    if (m_trace.isOpen()) {
        m_trace.write(m_recent.back().c_str());
        m_trace.write(node.nests.empty() ? "\n" : " {\n");
    }
    m_frames.push_back({&node, 0});
    execute(node.event);
    const Frame frame = m_frames.back();
    m_frames.pop_back();
    if (!m_failure.isEmpty()) return;
    if (frame.nextNest != node.nests.size()) {
        fail(QStringLiteral("the model expects %1 playback yields or message boxes inside this "
                            "event, the program ran %2")
                 .arg(node.nests.size())
                 .arg(frame.nextNest));
        return;
    }
    compare(node.after, QStringLiteral("after event #%1").arg(number));
}

QWidget* Replayer::widgetOf(int target) const {
    Form1& f = m_app.form();
    switch (target) {
        case kCheck1:
            return f.Check1();
        case kCheck2:
            return f.Check2();
        case kCombo1:
            return f.Combo1();
        case kCheck3:
            return f.Check3();
        case kRecord:
            return f.Command2(0);
        case kStop:
            return f.Command2(1);
        case kPlay:
            return f.Command2(2);
        default:
            return f.Picture3();
    }
}

QWindow* Replayer::keyWindow() const {
    return m_box ? m_box->windowHandle() : m_app.form().windowHandle();
}

void Replayer::sendKey(bool press, int vk, const Event& e, bool repeat) {
    QTest::simulateEvent(keyWindow(), press, qtKeyOf(vk, e.shift), modifiers(e), QString(), repeat);
}

void Replayer::execute(const Event& e) {
    Form1& f = m_app.form();
    QWindow* window = f.windowHandle();
    switch (e.kind) {
        case EventKind::KeyDown:
            sendKey(true, e.vk, e, e.autoRepeat);
            break;
        case EventKind::KeyUp:
            sendKey(false, e.vk, e, false);
            break;
        case EventKind::RepeatPair:
            sendKey(false, e.vk, e, true);
            sendKey(true, e.vk, e, true);
            break;
        case EventKind::MouseDown:
            QTest::mousePress(window, qtButton(e.button), {}, QPoint(e.x, e.y));
            break;
        case EventKind::MouseUp:
            QTest::mouseRelease(window, qtButton(e.button), {}, QPoint(e.x, e.y));
            break;
        case EventKind::DoubleClick:
            QTest::mouseDClick(window, qtButton(e.button), {}, QPoint(e.x, e.y));
            break;
        case EventKind::Click: {
            QWidget* w = widgetOf(e.target);
            const QPoint at = w->mapTo(&f, w->rect().center());
            QTest::mousePress(window, qtButton(e.button), {}, at);
            QTest::mouseRelease(window, qtButton(e.button), {}, at);
            break;
        }
        case EventKind::ComboPopup: {
            QComboBox* combo = f.Combo1();
            const QPoint at = combo->mapTo(&f, combo->rect().center());
            QTest::mousePress(window, Qt::LeftButton, {}, at);
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup) {
                QTest::mouseRelease(window, Qt::LeftButton, {}, at);
                break;
            }
            // The button comes up away from the popup: released over it, the press would pick
            // an entry or not depending on how long the popup took to open.
            QPoint away = at;
            for (const QPoint corner :
                 {QPoint(1, 1), QPoint(622, 1), QPoint(1, 95), QPoint(622, 95)}) {
                if (!popup->geometry().contains(f.mapToGlobal(corner))) {
                    away = corner;
                    break;
                }
            }
            if (away == at) fail(QStringLiteral("the instrument list's popup covers the window"));
            QTest::mouseRelease(window, Qt::LeftButton, {}, away);
            if (e.target < 0) {
                QTest::keyClick(popup, Qt::Key_Escape);
            } else {
                // Scrolled to the entry as with the wheel, then clicked.
                QAbstractItemView* view = combo->view();
                const QModelIndex index = view->model()->index(e.target, 0);
                view->scrollTo(index);
                const QPoint inView = view->visualRect(index).center();
                QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {},
                                  view->viewport()->mapTo(popup, inView));
            }
            if (QApplication::activePopupWidget()) {
                fail(QStringLiteral("the instrument list's popup stayed open"));
                combo->hidePopup();
            }
            break;
        }
        case EventKind::ComboKey: {
            static constexpr Qt::Key kKeys[] = {Qt::Key_Up,       Qt::Key_Down, Qt::Key_PageUp,
                                                Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
            const Qt::Key key = kKeys[int(e.move)];
            QTest::simulateEvent(keyWindow(), true, key, {}, QString(), false);
            QTest::simulateEvent(keyWindow(), false, key, {}, QString(), false);
            break;
        }
        case EventKind::Tab:
            QTest::simulateEvent(keyWindow(), true, Qt::Key_Tab, {}, QString(), false);
            QTest::simulateEvent(keyWindow(), false, Qt::Key_Tab, {}, QString(), false);
            break;
        case EventKind::Backtab:
            QTest::simulateEvent(keyWindow(), true, Qt::Key_Backtab, Qt::ShiftModifier, QString(),
                                 false);
            QTest::simulateEvent(keyWindow(), false, Qt::Key_Backtab, Qt::ShiftModifier, QString(),
                                 false);
            break;
        case EventKind::Clock:
            m_app.clock.advance(e.delta);
            break;
        case EventKind::Deactivate:
            // Activations that the window system still has queued land first.
            QCoreApplication::processEvents();
            QApplication::setActiveWindow(nullptr);
            emit qApp->applicationStateChanged(Qt::ApplicationInactive);
            break;
        case EventKind::Activate:
            QCoreApplication::processEvents();
            QApplication::setActiveWindow(&f);
            emit qApp->applicationStateChanged(Qt::ApplicationActive);
            break;
        case EventKind::Close:
            f.close();
            break;
    }
}

Nest* Replayer::enterNest(bool box) {
    if (m_frames.empty()) {
        fail(QStringLiteral("a nested event loop ran outside any event"));
        return nullptr;
    }
    Frame& frame = m_frames.back();
    const char* what = box ? "the take limit's message box" : "a playback yield";
    if (frame.nextNest >= frame.node->nests.size()) {
        fail(QStringLiteral("the program ran %1 where the model expects none").arg(what));
        return nullptr;
    }
    Nest& nest = frame.node->nests[frame.nextNest];
    if (nest.box != box) {
        fail(QStringLiteral("the program ran %1 where the model expects %2")
                 .arg(what)
                 .arg(nest.box ? "the message box" : "a playback yield"));
        return nullptr;
    }
    ++frame.nextNest;
    return &nest;
}

void Replayer::onYield() {
    Nest* nest = m_failure.isEmpty() ? enterNest(false) : nullptr;
    if (!nest) {
        unwindPlayback();
        return;
    }
    m_app.clock.advance(nest->delta);
    compare(nest->atStart, QStringLiteral("at a playback yield after event #%1").arg(m_count));
    for (Node& child : nest->events) {
        if (!m_failure.isEmpty()) break;
        replay(child);
    }
    if (!m_failure.isEmpty()) unwindPlayback();
}

// After a divergence: let a playback that is still waiting end quickly.
void Replayer::unwindPlayback() {
    Form1& f = m_app.form();
    if (f.isVisible() && f.Command2(1)->isEnabled() && !m_box) {
        QWidget* stop = f.Command2(1);
        const QPoint at = stop->mapTo(&f, stop->rect().center());
        QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {}, at);
    } else {
        m_app.clock.advance(100000000);
    }
}

void Replayer::pollForBox() {
    if (m_box) return;
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    m_box = box;
    // The window manager activates the box, and the window again once it has gone.
    QApplication::setActiveWindow(box);
    answerBox(*box);
    m_box = nullptr;
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(&m_app.form());
}

void Replayer::answerBox(QMessageBox& box) {
    Nest* nest = m_failure.isEmpty() ? enterNest(true) : nullptr;
    bool byKey = true;
    if (nest) {
        compare(nest->atStart,
                QStringLiteral("when the take limit's box opened after event #%1").arg(m_count));
        for (Node& child : nest->events) {
            if (!m_failure.isEmpty()) break;
            replay(child);
        }
        byKey = nest->closeByKey;
    }
    if (byKey) {
        QTest::simulateEvent(box.windowHandle(), true, Qt::Key_Return, {}, QString(), false);
    } else {
        QAbstractButton* ok = box.button(QMessageBox::Ok);
        QTest::mouseClick(box.windowHandle(), Qt::LeftButton, {},
                          ok->mapTo(&box, ok->rect().center()));
    }
    if (box.isVisible()) {
        fail(QStringLiteral("the take limit's message box did not close"));
        box.done(0);
    }
}

int Replayer::focusNow() const {
    QWidget* w = QApplication::focusWidget();
    if (!w) return kFocusNone;
    Form1& f = m_app.form();
    if (w->window() != &f) return qobject_cast<QMessageBox*>(w->window()) ? kFocusBox : -3;
    for (int i = 0; i < kKeyCount; ++i)
        if (w == f.Command1(i)) return i;
    for (int c = 0; c < kControlCount; ++c)
        if (w == widgetOf(c)) return kKeyCount + c;
    return -3;
}

void Replayer::compare(const Snapshot& s, const QString& where) {
    if (!m_failure.isEmpty()) return;
    Form1& f = m_app.form();
    const Recorder& recorder = m_app.app->recorder();
    QString diff;
    auto check = [&](bool same, const QString& field, const QString& expected,
                     const QString& actual) {
        if (same || !diff.isEmpty()) return;
        diff = QStringLiteral("%1: expected %2, actual %3").arg(field, expected, actual);
    };

    // The MIDI stream, message by message, as far as it has reached the sink once the mapper
    // has passed on everything the program handed it.
    m_app.flush();
    for (const MidiCapture::Message& m : m_app.capture.take()) m_sent.push_back(m);
    const auto& sent = m_sent;
    const std::uint64_t actualCount = m_captureBase + sent.size();
    const std::uint64_t both = std::min<std::uint64_t>(actualCount, s.midiCount);
    for (std::uint64_t i = m_midiChecked; i < both && diff.isEmpty(); ++i) {
        const MidiMessage& e = m_model.midi()[size_t(i - m_model.midiBase())];
        const auto& a = sent[size_t(i - m_captureBase)];
        check(e.packed == a.packed && e.tick == a.tick, QStringLiteral("MIDI message %1").arg(i),
              hex(e.packed) + " at tick " + show(e.tick),
              hex(a.packed) + " at tick " + show(a.tick));
    }
    if (diff.isEmpty() && actualCount != s.midiCount) {
        const bool extra = actualCount > s.midiCount;
        const std::uint64_t i = both;
        const QString next = extra ? hex(sent[size_t(i - m_captureBase)].packed)
                                   : hex(m_model.midi()[size_t(i - m_model.midiBase())].packed);
        diff = QStringLiteral("MIDI messages: expected %1, the program sent %2 (first %3 one: %4)")
                   .arg(s.midiCount)
                   .arg(actualCount)
                   .arg(extra ? "extra" : "missing", next);
    }
    if (diff.isEmpty()) m_midiChecked = s.midiCount;
    check(m_app.capture.isOpen() == !s.closed, QStringLiteral("MIDI output open"), show(!s.closed),
          show(m_app.capture.isOpen()));

    if (!s.closed) {
        check(m_app.app->keyboard().keyState.text() == QString::fromStdString(s.keyState),
              QStringLiteral("keyState"), QString::fromStdString(s.keyState),
              m_app.app->keyboard().keyState.text());
        check(recorder.recMode == s.recMode, QStringLiteral("recMode"), show(s.recMode),
              show(recorder.recMode));
        check(recorder.recStartTick == s.recStartTick, QStringLiteral("recStartTick"),
              show(s.recStartTick), show(recorder.recStartTick));
        check(m_app.clock.GetTickCount() == s.now, QStringLiteral("tick count"), show(s.now),
              show(m_app.clock.GetTickCount()));
        const int values[3] = {f.Check1()->value(), f.Check2()->value(), f.Check3()->value()};
        for (int i = 0; i < 3; ++i)
            check(values[i] == s.checks[size_t(i)], QStringLiteral("Check%1 value").arg(i + 1),
                  show(s.checks[size_t(i)]), show(values[i]));
        check(f.Combo1()->currentIndex() == s.comboIndex, QStringLiteral("Combo1 index"),
              show(s.comboIndex), show(f.Combo1()->currentIndex()));
        for (int c = 0; c < kControlCount; ++c)
            check(widgetOf(c)->isEnabled() == s.enabled[size_t(c)],
                  focusName(kKeyCount + c) + QStringLiteral(" enabled"), show(s.enabled[size_t(c)]),
                  show(widgetOf(c)->isEnabled()));
        for (int k = 0; k < kKeyCount; ++k)
            check(f.Command1(k)->backColor().rgb() == s.colours[size_t(k)],
                  QStringLiteral("colour of Command1(%1)").arg(k), hex(s.colours[size_t(k)]),
                  hex(f.Command1(k)->backColor().rgb()));
        check(f.Command1(12)->caption() == captionText(s.caption12),
              QStringLiteral("caption of Command1(12)"), captionText(s.caption12),
              f.Command1(12)->caption());
        check(f.Command1(24)->caption() == captionText(s.caption24),
              QStringLiteral("caption of Command1(24)"), captionText(s.caption24),
              f.Command1(24)->caption());
        const int focus = focusNow();
        check(focus == s.focus, QStringLiteral("keyboard focus"), focusName(s.focus),
              focusName(focus));
        check(recorder.take().listIndex() == s.listIndex, QStringLiteral("play cursor"),
              show(s.listIndex), show(recorder.take().listIndex()));

        const auto& calls = m_app.placement.calls;
        check(int(calls.size()) == s.placementCalls, QStringLiteral("SetWindowPos calls"),
              show(s.placementCalls), show(calls.size()));
        if (diff.isEmpty() && !calls.empty()) {
            const auto& last = calls.back();
            const std::intptr_t insertAfter = s.lastTopmost ? HWND_TOPMOST : HWND_NOTOPMOST;
            check(last.insertAfter == insertAfter && last.flags == 0u &&
                      last.rect == f.frameGeometry(),
                  QStringLiteral("last SetWindowPos"), show(insertAfter),
                  show(last.insertAfter) + " flags " + show(last.flags));
        }

        // The take, line by line as far as it has not been compared yet.
        const Take& take = recorder.take();
        check(take.count() == s.takeCount, QStringLiteral("take lines"), show(s.takeCount),
              show(take.count()));
        if (diff.isEmpty()) {
            int from = s.take.get() == m_takeChecked ? m_takeLinesChecked : 0;
            if (from > s.takeCount) from = 0;
            for (int i = from; i < s.takeCount && diff.isEmpty(); ++i) {
                const std::string& expected = (*s.take)[size_t(i)];
                check(take.line(i) == QLatin1String(expected.c_str()),
                      QStringLiteral("take line %1").arg(i), QString::fromStdString(expected),
                      take.line(i));
            }
            if (diff.isEmpty()) {
                m_takeChecked = s.take.get();
                m_takeLinesChecked = s.takeCount;
            }
        }

        if (diff.isEmpty()) {
            const QImage& expected = m_staff.render(s.staff);
            const QImage& actual = f.Picture3()->image();
            if (expected != actual) {
                diff = QStringLiteral("staff panel differs from the clef panel with the heads");
                for (int bit = 0; bit < kKeyCount * 4; ++bit)
                    if (s.staff.heads.test(size_t(bit)))
                        diff += QStringLiteral(" key %1/check1 %2/check2 %3")
                                    .arg(bit % kKeyCount)
                                    .arg((bit / kKeyCount) % 2)
                                    .arg(bit / (2 * kKeyCount));
                for (int y = 0; y < expected.height() && y < actual.height(); ++y)
                    for (int x = 0; x < expected.width() && x < actual.width(); ++x)
                        if (expected.pixel(x, y) != actual.pixel(x, y)) {
                            diff += QStringLiteral("; first at (%1, %2)").arg(x).arg(y);
                            y = expected.height();
                            break;
                        }
            }
        }
    }
    if (!diff.isEmpty()) fail(QStringLiteral("%1: %2").arg(where, diff));
}

void Replayer::fail(const QString& what) {
    if (!m_failure.isEmpty()) return;
    m_failure = QStringLiteral("%1: divergence: %2\nThe last events sent:\n").arg(m_runName, what);
    for (const std::string& line : m_recent) m_failure += QString::fromStdString(line) + "\n";
}

}  // namespace tonkelin::model
