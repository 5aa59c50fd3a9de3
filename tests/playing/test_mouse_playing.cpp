// Playing the on-screen keys with the mouse: every key and button, the window's hit-testing
// and mouse hold, double-clicks, the colour given back by the key's width, the staff, the
// take, and the note switched off at the release.
#include <QMessageBox>
#include <QTest>

#include "recorder/take.h"
#include "tests/playing/playing_test_util.h"
#include "tests/support/message_box_closer.h"

using namespace tonkelin;
using namespace tonkelin::test;

namespace {

// Counts the context-menu events that reach one widget, and those that reach the others.
class ContextMenuCounter : public QObject {
public:
    explicit ContextMenuCounter(QWidget* widget) : m_widget(widget) {
        qApp->installEventFilter(this);
    }
    int atTheWidget = 0;
    int elsewhere = 0;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::ContextMenu && receiver->isWidgetType())
            ++(receiver == m_widget ? atTheWidget : elsewhere);
        return false;
    }

private:
    QWidget* m_widget;
};

QPoint middleOf(QWidget* w) {
    return w->rect().center();
}

}  // namespace

class MousePlayingTest : public QObject {
    Q_OBJECT
private slots:
    void endsOfTheKeyboard_data();
    void endsOfTheKeyboard();
    void orderOfThePressAndTheRelease();
    void anyButtonAnyModifier_data();
    void anyButtonAnyModifier();
    void noContextMenu();
    void doubleClickPlaysTwice();
    void twoPressesWithoutARelease();
    void coveredPartOfAWhiteKeyPlaysTheBlackKey_data();
    void coveredPartOfAWhiteKeyPlaysTheBlackKey();
    void releaseColourByWidth_data();
    void releaseColourByWidth();
    void releaseOverAnotherKey();
    void releaseClearsTheHeadsOfHeldComputerKeys();
    void recordsTheNoteSent();
    void playbackAppendsNothing();
    // A release switches off the note that its press switched on.
    void octaveChangeBetweenPressAndRelease_data();
    void octaveChangeBetweenPressAndRelease();
    void releaseWhileTheTakeLimitBoxIsUp();
};

void MousePlayingTest::endsOfTheKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("check1");
    QTest::addColumn<int>("note");
    QTest::newRow("Command1(0), Check1 up") << 0 << 0 << 48;
    QTest::newRow("Command1(0), Check1 down") << 0 << 1 << 36;
    QTest::newRow("Command1(47), Check1 up") << 47 << 0 << 95;
    QTest::newRow("Command1(47), Check1 down") << 47 << 1 << 83;
}

void MousePlayingTest::endsOfTheKeyboard() {
    QFETCH(int, key);
    QFETCH(int, check1);
    QFETCH(int, note);
    TestApp t;
    Form1& f = t.form();
    if (check1) t.click(f.Check1());
    t.clearSent();
    KeyButton* button = f.Command1(key);
    t.pressAt(button, middleOf(button));
    QCOMPARE(t.sent(), std::vector<std::uint32_t>{on(note)});
    QCOMPARE(keyColours(f), coloursWithRed({key}));
    COMPARE_STAFF(t, staffWith({key}, check1));
    // Mouse playing keeps away from the computer keys' record.
    QCOMPARE(t.app->keyboard().keyState.text(), heldPositions({}));
    // A click on a key gives it the focus, so the computer keys play on.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));

    t.releaseAt(button, middleOf(button));
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(note), off(note)}));
    QCOMPARE(keyColours(f), coloursWithRed({}));
    COMPARE_STAFF(t, staffWith({}, check1));
}

// Press: note-on, press line, red, head. Release: note-off, release line, own colour, clef.
void MousePlayingTest::orderOfThePressAndTheRelease() {
    TestApp t;
    Form1& f = t.form();
    startRecording(t, 5000);
    t.clearSent();
    MomentRecorder moments(t, 31);
    auto& atStamp = moments.atStamp;

    t.clock.set(5040);
    t.mouseDown(31);
    QCOMPARE(atStamp.size(), std::size_t(1));
    QCOMPARE(atStamp[0].lines, 0);
    QCOMPARE(atStamp[0].messages, std::size_t(1));
    QCOMPARE(atStamp[0].colour, kWhite);
    QCOMPARE(firstDifference(atStamp[0].staff, staffWith({})), QString());
    QCOMPARE(f.Command1(31)->backColor(), kRed);
    COMPARE_STAFF(t, staffWith({31}));

    moments.clear();
    t.clock.set(5090);
    t.mouseUp(31);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(79), off(79)}));
    QCOMPARE(atStamp.size(), std::size_t(1));
    QCOMPARE(atStamp[0].lines, 1);
    QCOMPARE(atStamp[0].messages, std::size_t(2));
    QCOMPARE(atStamp[0].colour, kRed);
    QCOMPARE(firstDifference(atStamp[0].staff, staffWith({31})), QString());
    QCOMPARE(f.Command1(31)->backColor(), kWhite);
    COMPARE_STAFF(t, staffWith({}));
    QCOMPARE(takeLines(t), (QStringList{"00000040 079 P", "00000090 079 S"}));
}

void MousePlayingTest::anyButtonAnyModifier_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("mods");
    QTest::newRow("left") << int(Qt::LeftButton) << 0;
    QTest::newRow("right") << int(Qt::RightButton) << 0;
    QTest::newRow("middle") << int(Qt::MiddleButton) << 0;
    QTest::newRow("left with Shift") << int(Qt::LeftButton) << int(Qt::ShiftModifier);
    QTest::newRow("left with Ctrl") << int(Qt::LeftButton) << int(Qt::ControlModifier);
    QTest::newRow("right with Shift and Ctrl")
        << int(Qt::RightButton) << int(Qt::ShiftModifier | Qt::ControlModifier);
    QTest::newRow("middle with Alt") << int(Qt::MiddleButton) << int(Qt::AltModifier);
}

void MousePlayingTest::anyButtonAnyModifier() {
    QFETCH(int, button);
    QFETCH(int, mods);
    TestApp t;
    Form1& f = t.form();
    t.clearSent();
    KeyButton* key = f.Command1(20);
    const auto b = Qt::MouseButton(button);
    const auto m = Qt::KeyboardModifiers(mods);
    t.pressAt(key, {8, 20}, b, m);
    QCOMPARE(t.sent(), std::vector<std::uint32_t>{on(68)});
    QCOMPARE(keyColours(f), coloursWithRed({20}));
    COMPARE_STAFF(t, staffWith({20}));
    t.releaseAt(key, {8, 20}, b, m);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(68), off(68)}));
    QCOMPARE(keyColours(f), coloursWithRed({}));
    COMPARE_STAFF(t, staffWith({}));
}

// A right click on a key plays it and opens no menu: the menu request that the window makes
// of it stops at the key and goes on to neither the keyboard nor the window.
void MousePlayingTest::noContextMenu() {
    TestApp t;
    Form1& f = t.form();
    KeyButton* key = f.Command1(33);
    ContextMenuCounter menus(key);
    t.clearSent();
    t.pressAt(key, middleOf(key), Qt::RightButton);
    t.releaseAt(key, middleOf(key), Qt::RightButton);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(81), off(81)}));
    QCOMPARE(menus.atTheWidget, 1);
    QCOMPARE(menus.elsewhere, 0);
    QVERIFY(!QApplication::activePopupWidget());
}

// The second click of a fast pair arrives as a double-click: it plays like any press.
void MousePlayingTest::doubleClickPlaysTwice() {
    TestApp t;
    Form1& f = t.form();
    startRecording(t, 1000);
    t.clearSent();
    KeyButton* key = f.Command1(30);
    t.clock.set(1200);
    t.doubleClickAt(key, middleOf(key));
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(78), off(78), on(78), off(78)}));
    QCOMPARE(takeLines(t),
             (QStringList{"00000200 078 P", "00000200 078 S", "00000200 078 P", "00000200 078 S"}));
    QCOMPARE(keyColours(f), coloursWithRed({}));
    COMPARE_STAFF(t, staffWith({}));
}

// A second button pressed on the key that holds the mouse plays it again: no test for a
// note that already sounds.
void MousePlayingTest::twoPressesWithoutARelease() {
    TestApp t;
    Form1& f = t.form();
    startRecording(t, 1000);
    t.clearSent();
    KeyButton* key = f.Command1(20);
    t.clock.set(1010);
    t.pressAt(key, {8, 20}, Qt::LeftButton);
    t.clock.set(1020);
    t.pressAt(f.Command1(33), {5, 5}, Qt::RightButton);  // the held key takes it
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(68), on(68)}));
    QCOMPARE(keyColours(f), coloursWithRed({20}));
    t.clock.set(1030);
    t.releaseAt(key, {8, 20}, Qt::RightButton);
    t.clock.set(1040);
    t.releaseAt(key, {8, 20}, Qt::LeftButton);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(68), on(68), off(68), off(68)}));
    QCOMPARE(takeLines(t),
             (QStringList{"00000010 068 P", "00000020 068 P", "00000030 068 S", "00000040 068 S"}));
    QCOMPARE(keyColours(f), coloursWithRed({}));
}

void MousePlayingTest::coveredPartOfAWhiteKeyPlaysTheBlackKey_data() {
    QTest::addColumn<QPoint>("at");  // in the keyboard's client area
    QTest::addColumn<int>("key");
    QTest::newRow("upper part of C, under C sharp") << QPoint(15, 10) << 1;
    QTest::newRow("lower part of C") << QPoint(15, 50) << 0;
    QTest::newRow("upper part of D, under C sharp") << QPoint(22, 30) << 1;
    QTest::newRow("upper part of D, between the black keys") << QPoint(30, 10) << 2;
    QTest::newRow("upper part of the last A, under A sharp") << QPoint(535, 20) << 46;
    QTest::newRow("the last B") << QPoint(555, 20) << 47;
}

void MousePlayingTest::coveredPartOfAWhiteKeyPlaysTheBlackKey() {
    QFETCH(QPoint, at);
    QFETCH(int, key);
    TestApp t;
    Form1& f = t.form();
    QWidget* keyboard = f.Picture1()->clientArea();
    t.clearSent();
    t.pressAt(keyboard, at);
    QCOMPARE(t.sent(), std::vector<std::uint32_t>{on(48 + key)});
    QCOMPARE(keyColours(f), coloursWithRed({key}));
    COMPARE_STAFF(t, staffWith({key}));
    t.releaseAt(keyboard, at);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(48 + key), off(48 + key)}));
    QCOMPARE(keyColours(f), coloursWithRed({}));
}

void MousePlayingTest::releaseColourByWidth_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("width");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("black key, 16 wide") << 13 << 16 << kBlack;
    QTest::newRow("white key, 20 wide") << 12 << 20 << kWhite;
    QTest::newRow("last black key") << 46 << 16 << kBlack;
    QTest::newRow("last white key") << 47 << 20 << kWhite;
    // The width decides, not what the key is.
    QTest::newRow("white key narrowed to 16") << 12 << 16 << kBlack;
    QTest::newRow("black key widened to 17") << 13 << 17 << kWhite;
}

void MousePlayingTest::releaseColourByWidth() {
    QFETCH(int, key);
    QFETCH(int, width);
    QFETCH(QColor, colour);
    TestApp t;
    KeyButton* button = t.form().Command1(key);
    button->resize(width, button->height());
    t.mouseDown(key);
    QCOMPARE(button->backColor(), kRed);
    t.mouseUp(key);
    QCOMPARE(button->backColor(), colour);
}

// The pressed key holds the mouse: moving over other keys plays nothing, and the release
// over another key stops the pressed key's note.
void MousePlayingTest::releaseOverAnotherKey() {
    TestApp t;
    Form1& f = t.form();
    QWidget* window = &f;
    t.clearSent();
    KeyButton* pressed = f.Command1(12);
    KeyButton* other = f.Command1(30);
    t.pressAt(pressed, middleOf(pressed));
    QTest::mouseMove(window->windowHandle(), other->mapTo(window, QPoint(8, 30)));
    QTest::mouseMove(window->windowHandle(), f.Command1(37)->mapTo(window, QPoint(8, 10)));
    QCOMPARE(t.sent(), std::vector<std::uint32_t>{on(60)});
    t.releaseAt(other, {8, 30});
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(60), off(60)}));
    QCOMPARE(keyColours(f), coloursWithRed({}));
    COMPARE_STAFF(t, staffWith({}));
}

void MousePlayingTest::releaseClearsTheHeadsOfHeldComputerKeys() {
    TestApp t;
    Form1& f = t.form();
    t.pressKey(Qt::Key_Z);
    t.pressKey(Qt::Key_C);
    t.clearSent();
    t.mouseDown(40);
    // One head more.
    COMPARE_STAFF(t, staffWith({12, 16, 40}));
    t.mouseUp(40);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(88), off(88)}));
    // The bare clef: the computer keys sound on, lit and held.
    COMPARE_STAFF(t, staffWith({}));
    QCOMPARE(keyColours(f), coloursWithRed({12, 16}));
    QCOMPARE(t.app->keyboard().keyState.text(), heldPositions({1, 5}));
}

void MousePlayingTest::recordsTheNoteSent() {
    TestApp t;
    Form1& f = t.form();
    t.click(f.Check1());
    startRecording(t, 100);
    t.clock.set(150);
    t.mouseDown(0);
    t.clock.set(160);
    t.mouseDown(47, Qt::RightButton);
    t.clock.set(170);
    t.mouseUp(0);
    t.clock.set(180);
    t.mouseUp(47, Qt::RightButton);
    QCOMPARE(takeLines(t),
             (QStringList{"00000050 036 P", "00000060 083 P", "00000070 036 S", "00000080 083 S"}));
}

void MousePlayingTest::playbackAppendsNothing() {
    TestApp t;
    Form1& f = t.form();
    startRecording(t, 2000);
    t.clock.set(2010);
    t.mouseDown(5);
    t.clock.set(2040);
    t.mouseUp(5);
    t.click(f.Command2(1));
    const QStringList take = takeLines(t);
    QCOMPARE(take, (QStringList{"00000010 053 P", "00000040 053 S"}));

    t.yield.onYield = [&](std::uint32_t) {
        if (t.yield.yields == 15) t.mouseDown(44);
        if (t.yield.yields == 25) t.mouseUp(44);
    };
    t.clock.set(3000);
    t.clearSent();
    t.click(f.Command2(2));
    QCOMPARE(t.app->recorder().recMode, 0);
    QCOMPARE(takeLines(t), take);
    std::vector<std::uint32_t> expected{on(53), on(92), off(92), off(53)};
    for (std::uint32_t m : allNotesOff()) expected.push_back(m);
    QCOMPARE(t.sent(), expected);
}

void MousePlayingTest::octaveChangeBetweenPressAndRelease_data() {
    QTest::addColumn<int>("check1AtPress");
    QTest::addColumn<int>("pressed");
    QTest::newRow("pressed in the treble clef, released in the bass clef") << 0 << 60;
    QTest::newRow("pressed in the bass clef, released in the treble clef") << 1 << 48;
}

void MousePlayingTest::octaveChangeBetweenPressAndRelease() {
    QFETCH(int, check1AtPress);
    QFETCH(int, pressed);
    TestApp t;
    Form1& f = t.form();
    if (check1AtPress) t.click(f.Check1());
    t.clearSent();
    // The right button holds the key while the left one clicks the clef button.
    t.mouseDown(12, Qt::RightButton);
    t.click(f.Check1());
    QCOMPARE(f.Check1()->value(), 1 - check1AtPress);
    t.mouseUp(12, Qt::RightButton);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(pressed), off(pressed)}));
    QCOMPARE(keyColours(f), coloursWithRed({}));
    COMPARE_STAFF(t, staffWith({}, 1 - check1AtPress));
    // The next press plays in the new octave.
    t.mouseDown(12);
    t.mouseUp(12);
    const int next = 60 - 12 * (1 - check1AtPress);
    QCOMPARE(t.sent(),
             (std::vector<std::uint32_t>{on(pressed), off(pressed), on(next), off(next)}));
}

// The press that fills the take opens the limit's box, and the button is let go over the box:
// the note stops at the release. The press finishes once the box has gone (red, its head);
// the next mouse event shows the key released and the bare clef; the full take gets nothing.
void MousePlayingTest::releaseWhileTheTakeLimitBoxIsUp() {
    TestApp t;
    Form1& f = t.form();
    const Recorder& r = t.app->recorder();
    startRecording(t, 0);
    for (std::uint32_t ms = 1; ms < Take::kLimit; ++ms) {
        t.clock.set(ms);
        if (ms % 2 == 1)
            t.pressKey(Qt::Key_V);
        else
            t.releaseKey(Qt::Key_V);
    }
    QCOMPARE(r.take().count(), Take::kLimit - 1);  // V is held, its head on the staff

    KeyButton* key = f.Command1(30);
    MessageBoxCloser closer;
    std::vector<std::uint32_t> sentAtTheRelease;
    QColor colourAtTheRelease;
    closer.onShown = [&](QMessageBox& box) {
        t.clearSent();
        QTest::mouseRelease(&box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        sentAtTheRelease = t.sent();
        colourAtTheRelease = key->backColor();
    };
    t.clock.set(Take::kLimit);
    t.pressAt(key, {8, 30});

    QCOMPARE(closer.seen.size(), std::size_t(1));
    QCOMPARE(sentAtTheRelease, std::vector<std::uint32_t>{off(78)});
    QCOMPARE(colourAtTheRelease, kBlack);  // the press had not yet lit it
    std::vector<std::uint32_t> expected{off(78)};
    for (std::uint32_t m : allNotesOff()) expected.push_back(m);
    QCOMPARE(t.sent(), expected);
    QCOMPARE(key->backColor(), kRed);
    COMPARE_STAFF(t, staffWith({17, 30}));
    QCOMPARE(r.recMode, 0);

    t.clearSent();
    QTest::mouseMove(f.windowHandle(), f.Command1(40)->mapTo(&f, QPoint(8, 20)));
    QVERIFY(t.sent().empty());
    QCOMPARE(key->backColor(), kBlack);
    COMPARE_STAFF(t, staffWith({}));
    QCOMPARE(r.take().count(), Take::kLimit);
    QCOMPARE(r.take().line(Take::kLimit - 1), QStringLiteral("00010000 078 P"));
}

QTEST_MAIN(MousePlayingTest)
#include "test_mouse_playing.moc"
