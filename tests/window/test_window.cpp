// The window: every control in its place, the keyboard's geometry and colours, the
// instrument list, start-up, focus routing, the instrument choice and always-on-top.
#include <QComboBox>
#include <QTest>

#include "tests/support/test_app.h"
#include "ui/layout.h"

using namespace tonkelin;
using namespace tonkelin::test;

namespace {

QRect geometryIn(QWidget* w, QWidget* ancestor) {
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

// Runs `run` when `watched` gets an event of that type, as it gets it.
class EventHook final : public QObject {
public:
    EventHook(QObject* watched, QEvent::Type type, std::function<void()> run)
        : m_type(type), m_run(std::move(run)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type) m_run();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_run;
};

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void startupSendsOneProgramChange();
    void windowFrame();
    void controls_data();
    void controls();
    void keys_data();
    void keys();
    void blackKeysCoverWhiteKeys();
    void middleCMarkerOnly();
    void instrumentTexts();
    void instrumentChoiceSendsProgramChange_data();
    void instrumentChoiceSendsProgramChange();
    void tabOrder();
    void focusRouting();
    void keepOnTopKeepsPlaceAndSize();
    void noDeviceRunsSilently();
    void closeEndsTheSoundingNotes();
    void allNotesOffSendsEveryNote();
};

void WindowTest::startupSendsOneProgramChange() {
    TestApp t(true, false);
    QCOMPARE(t.capture.opens(), 0);
    // As the window shows, the output is open and its program change queued, but the mapper
    // has not begun: it looks for its destination once the window has been drawn.
    int opensWhenShown = -1;
    EventHook onShow(&t.form(), QEvent::Show, [&] { opensWhenShown = t.capture.opens(); });
    t.app->Form_Load();
    QCOMPARE(opensWhenShown, 0);
    QVERIFY(t.form().isVisible());
    t.waitUntilBegun();
    QCOMPARE(t.capture.opens(), 1);
    QCOMPARE(t.sent(), std::vector<std::uint32_t>{0x000000C0u});
    QCOMPARE(t.form().Combo1()->currentText(), QStringLiteral("Acoustic Grand Piano"));
    QCOMPARE(t.form().Combo1()->currentIndex(), 0);
}

void WindowTest::windowFrame() {
    TestApp t;
    Form1& f = t.form();
    QCOMPARE(f.windowTitle(), QStringLiteral("Tonkelin v1.02"));
    QCOMPARE(f.size(), QSize(624, 97));
    QCOMPARE(f.minimumSize(), QSize(624, 97));
    QCOMPARE(f.maximumSize(), QSize(624, 97));
    const Qt::WindowFlags flags = f.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!f.windowIcon().isNull());
    // Centred on the screen; the frame's size is known only once it is shown, so allow
    // for its margins.
    const QRect screen = f.screen()->geometry();
    const QPoint off = f.frameGeometry().center() - screen.center();
    QVERIFY2(qAbs(off.x()) <= 3 && qAbs(off.y()) <= 3,
             qPrintable(QString("off by %1,%2").arg(off.x()).arg(off.y())));
}

using ControlOf = QWidget* (*)(Form1&);
Q_DECLARE_METATYPE(ControlOf)

void WindowTest::controls_data() {
    QTest::addColumn<ControlOf>("control");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("enabled");
    auto row = [](const char* name, ControlOf control, QRect rect, bool enabled) {
        QTest::newRow(name) << control << rect << enabled;
    };
    row(
        "Picture3", [](Form1& f) -> QWidget* { return f.Picture3(); }, {2, 2, 52, 93}, true);
    row(
        "Picture1", [](Form1& f) -> QWidget* { return f.Picture1(); }, {58, 2, 564, 63}, true);
    row(
        "Check1", [](Form1& f) -> QWidget* { return f.Check1(); }, {58, 68, 27, 27}, true);
    row(
        "Check2", [](Form1& f) -> QWidget* { return f.Check2(); }, {88, 68, 27, 27}, true);
    row(
        "Combo1", [](Form1& f) -> QWidget* { return f.Combo1(); }, {128, 72, 172, 20}, true);
    row(
        "Command2(0)", [](Form1& f) -> QWidget* { return f.Command2(0); }, {312, 68, 27, 27}, true);
    row(
        "Command2(1)", [](Form1& f) -> QWidget* { return f.Command2(1); }, {341, 68, 27, 27},
        false);
    row(
        "Command2(2)", [](Form1& f) -> QWidget* { return f.Command2(2); }, {370, 68, 27, 27},
        false);
    row(
        "Check3", [](Form1& f) -> QWidget* { return f.Check3(); }, {595, 68, 27, 27}, true);
}

void WindowTest::controls() {
    QFETCH(ControlOf, control);
    QFETCH(QRect, rect);
    QFETCH(bool, enabled);
    TestApp t;
    QWidget* w = control(t.form());
    QCOMPARE(geometryIn(w, &t.form()), rect);
    QCOMPARE(w->isEnabled(), enabled);
    QVERIFY(w->isVisible());
    // The three toggles start up.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) QVERIFY(!b->isChecked());
    QCOMPARE(t.form().Check3()->toolTip(), QString::fromUtf8("常に手前に表示"));
}

void WindowTest::keys_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QColor>("colour");
    // Left edges in pixels: the white keys 20 apart, each black key 12 right of the white
    // key below it. One octave is 140 pixels.
    const int lefts[12] = {0, 12, 20, 32, 40, 60, 72, 80, 92, 100, 112, 120};
    const bool black[12] = {false, true,  false, true,  false, false,
                            true,  false, true,  false, true,  false};
    for (int i = 0; i < 48; ++i) {
        const int left = 140 * (i / 12) + lefts[i % 12];
        const bool b = black[i % 12];
        QTest::addRow("Command1(%d)", i)
            << i << (b ? QRect(left, 0, 16, 40) : QRect(left, 0, 20, 59)) << (b ? kBlack : kWhite);
    }
}

void WindowTest::keys() {
    QFETCH(int, index);
    QFETCH(QRect, rect);
    QFETCH(QColor, colour);
    TestApp t;
    KeyButton* key = t.form().Command1(index);
    QCOMPARE(key->geometry(), rect);
    QCOMPARE(key->width(), colour == kBlack ? 16 : 20);
    QCOMPARE(key->backColor(), colour);
    // Relative to the keyboard's client area, inside a 2-pixel sunken border.
    QCOMPARE(geometryIn(key, t.form().Picture1()).topLeft(), rect.topLeft() + QPoint(2, 2));
    // The colour really shows on the key's face.
    const QImage face = key->grab().toImage();
    QCOMPARE(face.pixelColor(6, 12), colour);
}

void WindowTest::blackKeysCoverWhiteKeys() {
    TestApp t;
    QWidget* keyboard = t.form().Picture1()->clientArea();
    // The last white key ends exactly at the client area's right edge.
    QCOMPARE(t.form().Command1(47)->geometry().right(), keyboard->width() - 1);
    QCOMPARE(keyboard->size(), QSize(560, 59));
    // A point on the covered part of white key 0 (C) belongs to black key 1 (C#).
    QCOMPARE(keyboard->childAt(QPoint(15, 10)), t.form().Command1(1));
    QCOMPARE(keyboard->childAt(QPoint(15, 50)), t.form().Command1(0));
    QCOMPARE(keyboard->childAt(QPoint(535, 20)), t.form().Command1(46));
}

void WindowTest::middleCMarkerOnly() {
    TestApp t;
    for (int i = 0; i < 48; ++i) {
        const QString expected =
            i == 12 ? QString::fromUtf8("\u3000\u3000\u3000\u30FB") : QString();
        QCOMPARE(t.form().Command1(i)->caption(), expected);
    }
}

// The 128 General MIDI programs as the list shows them, letter for letter.
const QStringList kInstrumentTexts = {
    "Acoustic Grand Piano",
    "Bright Acoustic Piano",
    "Electric Grand Piano",
    "Honkey-tonk Piano",
    "Electric Piano1",
    "Electric Piano2",
    "Harpsichord",
    "Clavi",
    "Celesta",
    "Glockenspiel",
    "Music Box",
    "Vibraphone",
    "Marinmba",
    "Xylophone",
    "Tubular Bells",
    "Dulcimer",
    "Drawbar Organ",
    "Percussive Organ",
    "Rock Organ",
    "Church Organ",
    "Reed Organ",
    "Accordion",
    "Harmonica",
    "Tango Accordion",
    "Acoustic Guitar(nylon)",
    "Acoustic Guitar(steel)",
    "Electric Guitar(jazz)",
    "Electric Guitar(clean)",
    "Electric Guitar(muted)",
    "Overdriven Guitar",
    "Distortion Guitar",
    "Guitar harmonics",
    "Acoustic Bass",
    "Electric Bass(finger)",
    "Electric Bass(pick)",
    "Fretless Bass",
    "Slap Bass1",
    "Slap Bass2",
    "Synth Bass1",
    "Synth Bass2",
    "Violin",
    "Viola",
    "Cello",
    "Contrabass",
    "Tremolo Strings",
    "Pizzicato Strings",
    "Orchestral Harp",
    "Timpani",
    "String Emsemble1",
    "String Emsemble2",
    "Synth String1",
    "Synth String2",
    "Choir Aahs",
    "Voice Oohs",
    "Synth Vox",
    "Orchestra Hit",
    "Trumpet",
    "Trombone",
    "Tuba",
    "Muted Trumpet",
    "French Horn",
    "Brass Section",
    "Synth Brass1",
    "Synth Brass2",
    "Soprano Sax",
    "Alto Sax",
    "Tenor Sax",
    "Baritone Sax",
    "Oboe",
    "English Horn",
    "Bassoon",
    "Clarinet",
    "Piccolo",
    "Flute",
    "Recorder",
    "Pan Flute",
    "Blown Bottle",
    "Shakuhachi",
    "Whistle",
    "Ocarina",
    "Lead1(square)",
    "Lead2(sawtooth)",
    "Lead3(calliope)",
    "Lead4(chiff)",
    "Lead5(charang)",
    "Lead6(voice)",
    "Lead7(fifths)",
    "Lead8(bass + lead)",
    "Pad1(new age)",
    "Pad2(warm)",
    "Pad3(polysynth)",
    "Pad4(choir)",
    "Pad5(bowed)",
    "Pad6(metallic)",
    "Pad7(halo)",
    "Pad8(sweep)",
    "Fx1(rain)",
    "Fx2(soundtrack)",
    "Fx3(crystal)",
    "Fx4(atmosphere)",
    "Fx5(brightness)",
    "Fx6(goblins)",
    "Fx7(echoes)",
    "Fx8(sci-fi)",
    "Sitar",
    "Banjo",
    "Shamisen",
    "Koto",
    "Kalimba",
    "Bag pipe",
    "Fiddle",
    "Shanai",
    "Tinkle Bell",
    "Agogo",
    "Steel Drums",
    "Woodblock",
    "Taiko",
    "MelodicTom",
    "Synth Drum",
    "Reverse Cymbal",
    "Guitar Fret Noise",
    "Breath Noise",
    "Seashore",
    "Bird Tweet",
    "Telephone Ring",
    "Helicopter",
    "Applause",
    "Gunshot",
};

void WindowTest::instrumentTexts() {
    TestApp t;
    QComboBox* list = t.form().Combo1();
    QVERIFY(!list->isEditable());
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
    QCOMPARE(shown, kInstrumentTexts);
}

void WindowTest::instrumentChoiceSendsProgramChange_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<unsigned>("packed");
    QTest::newRow("Gunshot") << 127 << 0x00007FC0u;
    QTest::newRow("Acoustic Grand Piano again") << 0 << 0x000000C0u;
    QTest::newRow("Marinmba") << 12 << 0x00000CC0u;
}

void WindowTest::instrumentChoiceSendsProgramChange() {
    QFETCH(int, entry);
    QFETCH(unsigned, packed);
    TestApp t;
    t.mouseDown(12);  // a note sounds while the instrument changes
    t.clearSent();
    QComboBox* list = t.form().Combo1();
    list->setFocus();
    // Choose by keyboard as a user would: Home, then Down to the entry.
    QTest::keyClick(list, Qt::Key_Home);
    t.clearSent();
    if (entry == 0) {
        QTest::keyClick(list, Qt::Key_Down);
        t.clearSent();
        QTest::keyClick(list, Qt::Key_Home);
    } else {
        for (int i = 0; i < entry; ++i) {
            t.clearSent();
            QTest::keyClick(list, Qt::Key_Down);
        }
    }
    QCOMPARE(list->currentIndex(), entry);
    QCOMPARE(t.sent(), std::vector<std::uint32_t>{packed});
    // The focus stays on the list.
    QCOMPARE(QApplication::focusWidget(), list);
}

void WindowTest::tabOrder() {
    TestApp t;
    Form1& f = t.form();
    QList<QWidget*> order = f.tabOrder();
    QCOMPARE(order.first(), static_cast<QWidget*>(f.Picture1()));
    QCOMPARE(order.at(1), static_cast<QWidget*>(f.Command1(0)));
    // Tab walks the keys and then the controls in their order.
    f.Command1(47)->setFocus();
    QTest::keyClick(f.Command1(47), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Check1()));
    QTest::keyClick(f.Check1(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Check2()));
}

void WindowTest::focusRouting() {
    TestApp t;
    Form1& f = t.form();
    QWidget* first = f.Command1(0);
    // Right after start-up a key button has the focus: Z plays without a click.
    QCOMPARE(QApplication::focusWidget(), first);
    t.clearSent();
    t.pressKey(Qt::Key_Z);
    t.releaseKey(Qt::Key_Z);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(60), off(60)}));

    // Check3 and Combo1 keep the focus; the computer keys are silent there.
    t.click(f.Check3());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Check3()));
    t.clearSent();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z);
    QVERIFY(t.sent().empty());

    // Check2, Check1, the staff panel, the keyboard frame and the transport buttons give
    // it back.
    t.click(f.Check2());
    QCOMPARE(QApplication::focusWidget(), first);
    t.click(f.Check3());
    t.click(f.Check1());
    QCOMPARE(QApplication::focusWidget(), first);
    f.Combo1()->setFocus();
    QTest::mouseClick(f.Picture3(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(QApplication::focusWidget(), first);
    f.Combo1()->setFocus();
    QTest::mouseClick(f.Picture1(), Qt::LeftButton, {}, QPoint(0, 0));
    QCOMPARE(QApplication::focusWidget(), first);
    // A key that is clicked takes the focus itself.
    t.click(f.Check3());
    t.mouseDown(30);
    t.mouseUp(30);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Command1(30)));
    f.Combo1()->setFocus();
    t.click(f.Command2(0));
    QCOMPARE(QApplication::focusWidget(), first);
    t.click(f.Command2(1));
    QCOMPARE(QApplication::focusWidget(), first);
}

void WindowTest::keepOnTopKeepsPlaceAndSize() {
    TestApp t;
    Form1& f = t.form();
    const QRect before = f.frameGeometry();
    t.click(f.Check3());
    QCOMPARE(f.Check3()->value(), 1);
    t.click(f.Check3());
    QCOMPARE(f.Check3()->value(), 0);
    QCOMPARE(t.placement.calls.size(), size_t(2));
    QCOMPARE(t.placement.calls[0].insertAfter, HWND_TOPMOST);
    QCOMPARE(t.placement.calls[1].insertAfter, HWND_NOTOPMOST);
    for (const auto& call : t.placement.calls) {
        QCOMPARE(call.rect, before);
        QCOMPARE(call.flags, 0u);
    }
    QCOMPARE(f.frameGeometry(), before);
    QCOMPARE(t.sent(), std::vector<std::uint32_t>{0x000000C0u});  // only start-up's program
}

void WindowTest::noDeviceRunsSilently() {
    TestApp t(false);
    QCOMPARE(t.capture.opens(), 0);
    QVERIFY(t.form().isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    t.pressKey(Qt::Key_Z);
    QCOMPARE(t.form().Command1(12)->backColor(), kRed);
    t.releaseKey(Qt::Key_Z);
    t.mouseDown(0);
    t.mouseUp(0);
    QVERIFY(t.sent().empty());
    t.form().close();
    QVERIFY(!t.form().isVisible());
}

// Closing sends nothing of its own; the mapper's close ends the notes it has left sounding,
// before the output goes: one note-off for each, also for a note switched on twice.
void WindowTest::closeEndsTheSoundingNotes() {
    TestApp t;
    t.pressKey(Qt::Key_Z);
    t.pressKey(Qt::Key_X);
    t.mouseDown(12);  // middle C once more, by the mouse
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{0xC0u, on(60), on(62), on(60)}));
    t.clearSent();
    QVERIFY(t.capture.isOpen());
    std::vector<bool> openWhenSent;  // written on the mapper's thread, read after its close
    t.capture.setOnSend([&](std::uint32_t) { openWhenSent.push_back(t.capture.isOpen()); });
    QVERIFY(t.form().close());  // the close cannot be refused
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{off(60), off(62)}));
    QCOMPARE(openWhenSent, (std::vector<bool>{true, true}));
    QVERIFY(!t.capture.isOpen());
    QCOMPARE(t.capture.closes(), 1);
    // Nothing reaches the closed output.
    t.clearSent();
    t.app->midi().NoteOn(60);
    t.app->midi().AllNotesOff();
    QVERIFY(t.sent().empty());
}

void WindowTest::allNotesOffSendsEveryNote() {
    TestApp t;
    t.clearSent();
    t.app->midi().AllNotesOff();
    const auto sent = t.sent();
    QCOMPARE(sent.size(), size_t(128));
    QCOMPARE(sent.front(), 0x00000080u);
    QCOMPARE(sent.back(), 0x00007F80u);
    QCOMPARE(sent, allNotesOff());
}

QTEST_MAIN(WindowTest)
#include "test_window.moc"
