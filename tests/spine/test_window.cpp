// The window: every control in its place, the keyboard's geometry and colours, the
// instrument list, start-up, focus routing, the instrument choice and always-on-top.
#include <QComboBox>
#include <QTest>

#include "tests/support/test_app.h"
#include "ui/instrument_names.h"
#include "ui/layout.h"

using namespace tonkelin;
using namespace tonkelin::test;

namespace {

QRect geometryIn(QWidget* w, QWidget* ancestor) {
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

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
    QCOMPARE(t.capture.opens, 0);
    std::vector<bool> visibleWhenSent;
    t.capture.onSend = [&](std::uint32_t) { visibleWhenSent.push_back(t.form().isVisible()); };
    t.app->Form_Load();
    QCOMPARE(t.capture.opens, 1);
    // After the open and before the window shows.
    QCOMPARE(visibleWhenSent, std::vector<bool>{false});
    QCOMPARE(t.sent(), std::vector<std::uint32_t>{0x000000C0u});
    QVERIFY(t.form().isVisible());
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

void WindowTest::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");
    QTest::newRow("Picture3") << "Picture3" << QRect(2, 2, 52, 93) << true << false;
    QTest::newRow("Picture1") << "Picture1" << QRect(58, 2, 564, 63) << true << false;
    QTest::newRow("Check1") << "Check1" << QRect(58, 68, 27, 27) << true << false;
    QTest::newRow("Check2") << "Check2" << QRect(88, 68, 27, 27) << true << false;
    QTest::newRow("Combo1") << "Combo1" << QRect(128, 72, 172, 20) << true << false;
    QTest::newRow("Command2(0)") << "Command2(0)" << QRect(312, 68, 27, 27) << true << false;
    QTest::newRow("Command2(1)") << "Command2(1)" << QRect(341, 68, 27, 27) << false << false;
    QTest::newRow("Command2(2)") << "Command2(2)" << QRect(370, 68, 27, 27) << false << false;
    QTest::newRow("Check3") << "Check3" << QRect(595, 68, 27, 27) << true << false;
}

namespace {

QWidget* control(Form1& f, const QString& name) {
    if (name == "Picture3") return f.Picture3();
    if (name == "Picture1") return f.Picture1();
    if (name == "Check1") return f.Check1();
    if (name == "Check2") return f.Check2();
    if (name == "Check3") return f.Check3();
    if (name == "Combo1") return f.Combo1();
    for (int i = 0; i < 3; ++i)
        if (name == QStringLiteral("Command2(%1)").arg(i)) return f.Command2(i);
    return nullptr;
}

}  // namespace

void WindowTest::controls() {
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);
    TestApp t;
    QWidget* w = control(t.form(), name);
    QVERIFY(w);
    QCOMPARE(geometryIn(w, &t.form()), rect);
    QCOMPARE(w->isEnabled(), enabled);
    QVERIFY(w->isVisible());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) QCOMPARE(b->isChecked(), checked);
    QCOMPARE(t.form().Check3()->toolTip(), QString::fromUtf8("常に手前に表示"));
}

void WindowTest::keys_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<unsigned>("colour");
    int white = 0;
    for (int i = 0; i < 48; ++i) {
        const int p = i % 12;
        const bool black = p == 1 || p == 3 || p == 6 || p == 8 || p == 10;
        const QRect r =
            black ? QRect(20 * (white - 1) + 12, 0, 16, 40) : QRect(20 * white, 0, 20, 59);
        if (!black) ++white;
        QTest::addRow("Command1(%d)", i) << i << r << (black ? 0x000000u : 0xFFFFFFu);
    }
}

void WindowTest::keys() {
    QFETCH(int, index);
    QFETCH(QRect, rect);
    QFETCH(unsigned, colour);
    TestApp t;
    KeyButton* key = t.form().Command1(index);
    QCOMPARE(key->geometry(), rect);
    QCOMPARE(key->width(), colour == 0 ? 16 : 20);
    QCOMPARE(key->backColor(), colour);
    // Relative to the keyboard's client area, inside a 2-pixel sunken border.
    QCOMPARE(geometryIn(key, t.form().Picture1()).topLeft(), rect.topLeft() + QPoint(2, 2));
    // The colour really shows on the key's face.
    const QImage face = key->grab().toImage();
    QCOMPARE(face.pixelColor(6, 12), colourFromColorref(colour));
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

void WindowTest::instrumentTexts() {
    TestApp t;
    QComboBox* list = t.form().Combo1();
    QCOMPARE(list->count(), 128);
    QVERIFY(!list->isEditable());
    for (int i = 0; i < 128; ++i)
        QCOMPARE(list->itemText(i), QString::fromLatin1(kInstrumentNames[i]));
    QCOMPARE(list->itemText(3), QStringLiteral("Honkey-tonk Piano"));
    QCOMPARE(list->itemText(12), QStringLiteral("Marinmba"));
    QCOMPARE(list->itemText(48), QStringLiteral("String Emsemble1"));
    QCOMPARE(list->itemText(87), QStringLiteral("Lead8(bass + lead)"));
    QCOMPARE(list->itemText(127), QStringLiteral("Gunshot"));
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
    t.capture.clear();
    QComboBox* list = t.form().Combo1();
    list->setFocus();
    // Choose by keyboard as a user would: Home, then Down to the entry.
    QTest::keyClick(list, Qt::Key_Home);
    t.capture.clear();
    if (entry == 0) {
        QTest::keyClick(list, Qt::Key_Down);
        t.capture.clear();
        QTest::keyClick(list, Qt::Key_Home);
    } else {
        for (int i = 0; i < entry; ++i) {
            t.capture.clear();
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
    t.capture.clear();
    t.pressKey(Qt::Key_Z);
    t.releaseKey(Qt::Key_Z);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(60), off(60)}));

    // Check3 and Combo1 keep the focus; the computer keys are silent there.
    t.click(f.Check3());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Check3()));
    t.capture.clear();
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
    QVERIFY(t.placement.isTopmost(&f));
    t.click(f.Check3());
    QVERIFY(!t.placement.isTopmost(&f));
    QCOMPARE(t.placement.calls.size(), size_t(2));
    QCOMPARE(t.placement.calls[0].insertAfter, HWND_TOPMOST);
    QCOMPARE(t.placement.calls[1].insertAfter, HWND_NOTOPMOST);
    for (const auto& call : t.placement.calls) {
        QCOMPARE(call.rect, before);
        QCOMPARE(call.flags, 0u);
    }
    QCOMPARE(f.frameGeometry(), before);
    QVERIFY(t.sent().size() == 1);  // only start-up's program change
}

void WindowTest::noDeviceRunsSilently() {
    TestApp t(false);
    QCOMPARE(t.capture.opens, 0);
    QVERIFY(t.form().isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    t.pressKey(Qt::Key_Z);
    QCOMPARE(t.form().Command1(12)->backColor(), 0x0000FFu);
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
    t.capture.clear();
    QVERIFY(t.capture.isOpen);
    std::vector<bool> openWhenSent;
    t.capture.onSend = [&](std::uint32_t) { openWhenSent.push_back(t.capture.isOpen); };
    QVERIFY(t.form().close());  // the close cannot be refused
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{off(60), off(62)}));
    QCOMPARE(openWhenSent, (std::vector<bool>{true, true}));
    QVERIFY(!t.capture.isOpen);
    QCOMPARE(t.capture.closes, 1);
    // Nothing reaches the closed output.
    t.capture.clear();
    t.app->midi().NoteOn(60);
    t.app->midi().AllNotesOff();
    QVERIFY(t.sent().empty());
}

void WindowTest::allNotesOffSendsEveryNote() {
    TestApp t;
    t.capture.clear();
    t.app->midi().AllNotesOff();
    const auto sent = t.sent();
    QCOMPARE(sent.size(), size_t(128));
    QCOMPARE(sent.front(), 0x00000080u);
    QCOMPARE(sent.back(), 0x00007F80u);
    QCOMPARE(sent, allNotesOff());
}

QTEST_MAIN(WindowTest)
#include "test_window.moc"
