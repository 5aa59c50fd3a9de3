// Playing with the computer keyboard: the 17 keys of the key table, the held-key record,
// lit keys, take lines and staff heads, auto-repeat, and releases that reach the program
// while the focus is elsewhere or when it loses the keyboard to another application.
#include <QComboBox>
#include <QTest>

#include "recorder/take.h"
#include "tests/playing/playing_test_util.h"
#include "tests/support/message_box_closer.h"

using namespace tonkelin;
using namespace tonkelin::test;

namespace {

struct Press {
    int qtKey;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};

}  // namespace

class KeyboardPlayingTest : public QObject {
    Q_OBJECT
private slots:
    void keyTable_data();
    void keyTable();
    void orderOfThePressAndTheRelease();
    void keysOutsideTheTablePlayNothing_data();
    void keysOutsideTheTablePlayNothing();
    void modifiersMakeNoDifference_data();
    void modifiersMakeNoDifference();
    void focusedKeyButtonMakesNoDifference_data();
    void focusedKeyButtonMakesNoDifference();
    void autoRepeatOnlyLightsTheKey_data();
    void autoRepeatOnlyLightsTheKey();
    void chordAndReleaseOfItsMiddleNote();
    void recordsTheNoteSent_data();
    void recordsTheNoteSent();
    void playbackAppendsNothing();

    // A release switches off the note that its press switched on.
    void octaveChangeWhileHeld_data();
    void octaveChangeWhileHeld();
    void releaseLineHasTheNoteSwitchedOff();
    // No release is lost inside the program or to another application.
    void releaseWithTheFocusElsewhere_data();
    void releaseWithTheFocusElsewhere();
    void releaseInsideTheTakeLimitMessage();
    void lossOfActivationReleasesHeldKeys();
};

void KeyboardPlayingTest::keyTable_data() {
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("check1");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("note");
    QTest::addColumn<int>("screenKey");
    QTest::addColumn<QColor>("ownColour");
    struct Row {
        const char* name;
        int qtKey;
        int screenKey;
        int note;      // with Check1 up
        int bassNote;  // with Check1 down: an octave lower
        QColor ownColour;
    };
    // Qt keys of a US layout without scan codes, as the offscreen platform sends them; the
    // equals key gives the code of the key right of L.
    const Row rows[] = {
        {"Z", Qt::Key_Z, 12, 60, 48, kWhite},
        {"S", Qt::Key_S, 13, 61, 49, kBlack},
        {"X", Qt::Key_X, 14, 62, 50, kWhite},
        {"D", Qt::Key_D, 15, 63, 51, kBlack},
        {"C", Qt::Key_C, 16, 64, 52, kWhite},
        {"V", Qt::Key_V, 17, 65, 53, kWhite},
        {"G", Qt::Key_G, 18, 66, 54, kBlack},
        {"B", Qt::Key_B, 19, 67, 55, kWhite},
        {"H", Qt::Key_H, 20, 68, 56, kBlack},
        {"N", Qt::Key_N, 21, 69, 57, kWhite},
        {"J", Qt::Key_J, 22, 70, 58, kBlack},
        {"M", Qt::Key_M, 23, 71, 59, kWhite},
        {"comma", Qt::Key_Comma, 24, 72, 60, kWhite},
        {"L", Qt::Key_L, 25, 73, 61, kBlack},
        {"period", Qt::Key_Period, 26, 74, 62, kWhite},
        {"equals (187)", Qt::Key_Equal, 27, 75, 63, kBlack},
        {"slash", Qt::Key_Slash, 28, 76, 64, kWhite},
    };
    for (int check1 = 0; check1 <= 1; ++check1) {
        int position = 0;
        for (const Row& row : rows) {
            ++position;  // the rows are in the order of the held-key record
            QTest::addRow("%s, Check1 %s", row.name, check1 ? "down" : "up")
                << row.qtKey << check1 << position << (check1 == 0 ? row.note : row.bassNote)
                << row.screenKey << row.ownColour;
        }
    }
}

void KeyboardPlayingTest::keyTable() {
    QFETCH(int, qtKey);
    QFETCH(int, check1);
    QFETCH(int, position);
    QFETCH(int, note);
    QFETCH(int, screenKey);
    QFETCH(QColor, ownColour);
    TestApp t;
    Form1& f = t.form();
    if (check1) t.click(f.Check1());
    QCOMPARE(f.Check1()->value(), check1);
    t.capture.clear();

    // The key is red before the note goes out.
    std::vector<QColor> colourAtSend;
    t.capture.onSend = [&](std::uint32_t) {
        colourAtSend.push_back(f.Command1(screenKey)->backColor());
    };
    t.pressKey(qtKey);
    QCOMPARE(t.sent(), std::vector<std::uint32_t>{on(note)});
    QCOMPARE(colourAtSend, std::vector<QColor>{kRed});
    QCOMPARE(keyColours(f), coloursWithRed({screenKey}));
    QCOMPARE(t.app->keyboard().keyState.text(), heldPositions({position}));
    COMPARE_STAFF(t, staffWith({screenKey}, check1));

    colourAtSend.clear();
    t.releaseKey(qtKey);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(note), off(note)}));
    // Its own colour is back before the note-off goes out.
    QCOMPARE(colourAtSend, std::vector<QColor>{ownColour});
    QCOMPARE(f.Command1(screenKey)->backColor(), ownColour);
    QCOMPARE(keyColours(f), coloursWithRed({}));
    QCOMPARE(t.app->keyboard().keyState.text(), heldPositions({}));
    COMPARE_STAFF(t, staffWith({}, check1));
}

// Press: red, note-on, press line, heads. Release: own colour, note-off, release line, clef
// and the heads still held.
void KeyboardPlayingTest::orderOfThePressAndTheRelease() {
    TestApp t;
    t.pressKey(Qt::Key_Z);  // held throughout: its head is drawn again at X's release
    startRecording(t, 5000);
    t.capture.clear();

    MomentRecorder moments(t, 14);
    auto& atSend = moments.atSend;
    auto& atStamp = moments.atStamp;

    t.clock.set(5100);
    t.pressKey(Qt::Key_X);
    QCOMPARE(atSend.size(), std::size_t(1));
    QCOMPARE(atStamp.size(), std::size_t(1));
    QCOMPARE(atSend[0].colour, kRed);
    QCOMPARE(atSend[0].lines, 0);
    QCOMPARE(firstDifference(atSend[0].staff, staffWith({12})), QString());
    // The line is stamped after the note-on and before the staff shows the new head.
    QCOMPARE(atStamp[0].messages, std::size_t(1));
    QCOMPARE(firstDifference(atStamp[0].staff, staffWith({12})), QString());
    COMPARE_STAFF(t, staffWith({12, 14}));
    QCOMPARE(takeLines(t), QStringList{"00000100 062 P"});

    moments.clear();
    t.clock.set(5350);
    t.releaseKey(Qt::Key_X);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(62), off(62)}));
    QCOMPARE(atSend.size(), std::size_t(1));
    QCOMPARE(atStamp.size(), std::size_t(1));
    QCOMPARE(atSend[0].colour, kWhite);
    QCOMPARE(atSend[0].lines, 1);
    QCOMPARE(firstDifference(atSend[0].staff, staffWith({12, 14})), QString());
    QCOMPARE(atStamp[0].messages, std::size_t(2));
    QCOMPARE(firstDifference(atStamp[0].staff, staffWith({12, 14})), QString());
    COMPARE_STAFF(t, staffWith({12}));
    QCOMPARE(takeLines(t), (QStringList{"00000100 062 P", "00000350 062 S"}));
}

void KeyboardPlayingTest::keysOutsideTheTablePlayNothing_data() {
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<bool>("keypad");
    QTest::newRow("A") << int(Qt::Key_A) << false;
    QTest::newRow("F") << int(Qt::Key_F) << false;
    QTest::newRow("K") << int(Qt::Key_K) << false;
    QTest::newRow("E") << int(Qt::Key_E) << false;
    QTest::newRow("Q") << int(Qt::Key_Q) << false;
    QTest::newRow("space") << int(Qt::Key_Space) << false;
    for (int d = 0; d <= 9; ++d) QTest::addRow("digit %d", d) << int(Qt::Key_0 + d) << false;
    QTest::newRow("semicolon (186)") << int(Qt::Key_Semicolon) << false;
    QTest::newRow("apostrophe") << int(Qt::Key_Apostrophe) << false;
    QTest::newRow("keypad period") << int(Qt::Key_Period) << true;
    QTest::newRow("keypad slash") << int(Qt::Key_Slash) << true;
    QTest::newRow("left arrow") << int(Qt::Key_Left) << false;
    QTest::newRow("F1") << int(Qt::Key_F1) << false;
}

void KeyboardPlayingTest::keysOutsideTheTablePlayNothing() {
    QFETCH(int, qtKey);
    QFETCH(bool, keypad);
    TestApp t;
    Form1& f = t.form();
    startRecording(t);
    t.capture.clear();
    const QImage before = f.Picture3()->image();
    const Qt::KeyboardModifiers mods = keypad ? Qt::KeypadModifier : Qt::NoModifier;
    t.pressKey(qtKey, mods);
    QVERIFY(t.sent().empty());
    QCOMPARE(keyColours(f), coloursWithRed({}));
    QCOMPARE(t.app->keyboard().keyState.text(), heldPositions({}));
    QCOMPARE(firstDifference(f.Picture3()->image(), before), QString());
    t.releaseKey(qtKey, mods);
    QVERIFY(t.sent().empty());
    QCOMPARE(keyColours(f), coloursWithRed({}));
    QCOMPARE(t.app->keyboard().keyState.text(), heldPositions({}));
    QCOMPARE(firstDifference(f.Picture3()->image(), before), QString());
    QVERIFY(takeLines(t).isEmpty());
}

void KeyboardPlayingTest::modifiersMakeNoDifference_data() {
    QTest::addColumn<int>("pressKey");
    QTest::addColumn<int>("pressMods");
    QTest::addColumn<int>("releaseKey");
    QTest::addColumn<int>("releaseMods");
    QTest::addColumn<int>("note");
    QTest::addColumn<int>("screenKey");
    const int shift = Qt::ShiftModifier;
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Shift+Z") << int(Qt::Key_Z) << shift << int(Qt::Key_Z) << shift << 60 << 12;
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << ctrl << int(Qt::Key_Z) << ctrl << 60 << 12;
    QTest::newRow("Shift+Ctrl+J") << int(Qt::Key_J) << (shift | ctrl) << int(Qt::Key_J)
                                  << (shift | ctrl) << 70 << 22;
    QTest::newRow("Alt+B") << int(Qt::Key_B) << int(Qt::AltModifier) << int(Qt::Key_B)
                           << int(Qt::AltModifier) << 67 << 19;
    QTest::newRow("Shift let go before the key")
        << int(Qt::Key_Z) << shift << int(Qt::Key_Z) << 0 << 60 << 12;
    // Shifted, a US layout names these keys by their upper characters.
    QTest::newRow("Shift+comma is Less")
        << int(Qt::Key_Less) << shift << int(Qt::Key_Comma) << 0 << 72 << 24;
    QTest::newRow("Shift+period is Greater")
        << int(Qt::Key_Greater) << shift << int(Qt::Key_Greater) << shift << 74 << 26;
    QTest::newRow("Shift+equals is Plus")
        << int(Qt::Key_Plus) << shift << int(Qt::Key_Plus) << shift << 75 << 27;
    QTest::newRow("Shift+slash is Question")
        << int(Qt::Key_Question) << shift << int(Qt::Key_Slash) << shift << 76 << 28;
}

void KeyboardPlayingTest::modifiersMakeNoDifference() {
    QFETCH(int, pressKey);
    QFETCH(int, pressMods);
    QFETCH(int, releaseKey);
    QFETCH(int, releaseMods);
    QFETCH(int, note);
    QFETCH(int, screenKey);
    TestApp t;
    t.capture.clear();
    t.pressKey(pressKey, Qt::KeyboardModifiers(pressMods));
    QCOMPARE(t.sent(), std::vector<std::uint32_t>{on(note)});
    QCOMPARE(keyColours(t.form()), coloursWithRed({screenKey}));
    t.releaseKey(releaseKey, Qt::KeyboardModifiers(releaseMods));
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(note), off(note)}));
    QCOMPARE(keyColours(t.form()), coloursWithRed({}));
}

void KeyboardPlayingTest::focusedKeyButtonMakesNoDifference_data() {
    QTest::addColumn<int>("pressOn");
    QTest::addColumn<int>("releaseOn");
    QTest::newRow("Command1(0)") << 0 << 0;
    QTest::newRow("Command1(12), the lit key") << 12 << 12;
    QTest::newRow("Command1(28)") << 28 << 28;
    QTest::newRow("Command1(47)") << 47 << 47;
    QTest::newRow("pressed on Command1(3), released on Command1(40)") << 3 << 40;
}

void KeyboardPlayingTest::focusedKeyButtonMakesNoDifference() {
    QFETCH(int, pressOn);
    QFETCH(int, releaseOn);
    TestApp t;
    Form1& f = t.form();
    f.Command1(pressOn)->setFocus();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Command1(pressOn)));
    t.capture.clear();
    t.pressKey(Qt::Key_M);
    QCOMPARE(t.sent(), std::vector<std::uint32_t>{on(71)});
    QCOMPARE(keyColours(f), coloursWithRed({23}));
    COMPARE_STAFF(t, staffWith({23}));
    f.Command1(releaseOn)->setFocus();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Command1(releaseOn)));
    t.releaseKey(Qt::Key_M);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(71), off(71)}));
    QCOMPARE(keyColours(f), coloursWithRed({}));
    COMPARE_STAFF(t, staffWith({}));
}

void KeyboardPlayingTest::autoRepeatOnlyLightsTheKey_data() {
    QTest::addColumn<bool>("x11Pairs");
    // Windows repeats key-downs only; X11 repeats a release and a press, both marked.
    QTest::newRow("repeated key-downs") << false;
    QTest::newRow("X11 release-press pairs") << true;
}

void KeyboardPlayingTest::autoRepeatOnlyLightsTheKey() {
    QFETCH(bool, x11Pairs);
    TestApp t;
    Form1& f = t.form();
    startRecording(t, 5000);
    t.capture.clear();
    t.clock.set(5010);
    t.pressKey(Qt::Key_Z);
    // A mouse press and release of the same on-screen key gives it back its colour and
    // leaves the bare clef, so a repeat that drew or lit would show.
    t.clock.set(5020);
    t.mouseDown(12);
    t.clock.set(5030);
    t.mouseUp(12);
    QCOMPARE(f.Command1(12)->backColor(), kWhite);
    COMPARE_STAFF(t, staffWith({}));
    for (int i = 0; i < 3; ++i) {
        t.clock.set(5040 + i);
        if (x11Pairs) {
            t.releaseKey(Qt::Key_Z, Qt::NoModifier, nullptr, true);
            // The key stays held across the repeat's release.
            QCOMPARE(t.app->keyboard().keyState.text(), heldPositions({1}));
        }
        t.pressKey(Qt::Key_Z, Qt::NoModifier, nullptr, true);
        QCOMPARE(f.Command1(12)->backColor(), kRed);
        QCOMPARE(t.app->keyboard().keyState.text(), heldPositions({1}));
        COMPARE_STAFF(t, staffWith({}));
    }
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(60), on(60), off(60)}));
    QCOMPARE(takeLines(t).size(), 3);

    t.clock.set(5100);
    t.releaseKey(Qt::Key_Z);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(60), on(60), off(60), off(60)}));
    QCOMPARE(takeLines(t),
             (QStringList{"00000010 060 P", "00000020 060 P", "00000030 060 S", "00000100 060 S"}));
    QCOMPARE(f.Command1(12)->backColor(), kWhite);
    QCOMPARE(t.app->keyboard().keyState.text(), heldPositions({}));
}

void KeyboardPlayingTest::chordAndReleaseOfItsMiddleNote() {
    TestApp t;
    Form1& f = t.form();
    t.capture.clear();
    t.pressKey(Qt::Key_Z);
    t.pressKey(Qt::Key_C);
    t.pressKey(Qt::Key_B);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(60), on(64), on(67)}));
    QCOMPARE(t.app->keyboard().keyState.text(), heldPositions({1, 5, 8}));
    QCOMPARE(keyColours(f), coloursWithRed({12, 16, 19}));
    COMPARE_STAFF(t, staffWith({12, 16, 19}));

    t.releaseKey(Qt::Key_C);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(60), on(64), on(67), off(64)}));
    QCOMPARE(t.app->keyboard().keyState.text(), heldPositions({1, 8}));
    QCOMPARE(keyColours(f), coloursWithRed({12, 19}));
    // The panel shows exactly the heads of Z and B.
    COMPARE_STAFF(t, staffWith({12, 19}));
}

void KeyboardPlayingTest::recordsTheNoteSent_data() {
    QTest::addColumn<int>("check1");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("Check1 up") << 0
                               << QStringList{"00000100 060 P", "00000150 076 P", "00000400 060 S",
                                              "00000900 076 S"};
    QTest::newRow("Check1 down") << 1
                                 << QStringList{"00000100 048 P", "00000150 064 P",
                                                "00000400 048 S", "00000900 064 S"};
}

void KeyboardPlayingTest::recordsTheNoteSent() {
    QFETCH(int, check1);
    QFETCH(QStringList, lines);
    TestApp t;
    if (check1) t.click(t.form().Check1());
    startRecording(t, 7000);
    t.clock.set(7100);
    t.pressKey(Qt::Key_Z);
    t.clock.set(7150);
    t.pressKey(Qt::Key_Slash);
    // Auto-repeats append nothing.
    for (int i = 0; i < 5; ++i) {
        t.clock.set(7200 + i);
        t.pressKey(Qt::Key_Z, Qt::NoModifier, nullptr, true);
        t.releaseKey(Qt::Key_Slash, Qt::NoModifier, nullptr, true);
        t.pressKey(Qt::Key_Slash, Qt::NoModifier, nullptr, true);
    }
    t.clock.set(7400);
    t.releaseKey(Qt::Key_Z);
    t.clock.set(7900);
    t.releaseKey(Qt::Key_Slash);
    QCOMPARE(takeLines(t), lines);
}

void KeyboardPlayingTest::playbackAppendsNothing() {
    TestApp t;
    Form1& f = t.form();
    startRecording(t, 2000);
    t.clock.set(2010);
    t.pressKey(Qt::Key_Z);
    t.clock.set(2050);
    t.releaseKey(Qt::Key_Z);
    t.click(f.Command2(1));
    const QStringList take = takeLines(t);
    QCOMPARE(take, (QStringList{"00000010 060 P", "00000050 060 S"}));

    // While the take plays, X is pressed and released: heard, lit, drawn, not recorded.
    std::vector<QColor> colourWhileHeld;
    t.yield.onYield = [&](std::uint32_t) {
        if (t.yield.yields == 19) f.Command1(5)->setFocus();
        if (t.yield.yields == 20) t.pressKey(Qt::Key_X);
        if (t.yield.yields == 21) colourWhileHeld.push_back(f.Command1(14)->backColor());
        if (t.yield.yields == 30) t.releaseKey(Qt::Key_X);
    };
    t.clock.set(3000);
    t.capture.clear();
    t.click(f.Command2(2));
    QCOMPARE(t.app->recorder().recMode, 0);
    QCOMPARE(takeLines(t), take);
    QCOMPARE(colourWhileHeld, std::vector<QColor>{kRed});
    std::vector<std::uint32_t> expected{on(60), on(62), off(62), off(60)};
    for (std::uint32_t m : allNotesOff()) expected.push_back(m);
    QCOMPARE(t.sent(), expected);
}

void KeyboardPlayingTest::octaveChangeWhileHeld_data() {
    QTest::addColumn<int>("check1AtPress");
    QTest::addColumn<int>("pressed");
    QTest::newRow("pressed in the treble clef, released in the bass clef") << 0 << 69;
    QTest::newRow("pressed in the bass clef, released in the treble clef") << 1 << 57;
}

void KeyboardPlayingTest::octaveChangeWhileHeld() {
    QFETCH(int, check1AtPress);
    QFETCH(int, pressed);
    TestApp t;
    Form1& f = t.form();
    if (check1AtPress) t.click(f.Check1());
    t.capture.clear();
    t.pressKey(Qt::Key_N);
    t.click(f.Check1());
    QCOMPARE(f.Check1()->value(), 1 - check1AtPress);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Command1(0)));
    t.releaseKey(Qt::Key_N);
    // The note that sounds is switched off, not the one of the new octave.
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(pressed), off(pressed)}));
    QCOMPARE(keyColours(f), coloursWithRed({}));
    QCOMPARE(t.app->keyboard().keyState.text(), heldPositions({}));
    COMPARE_STAFF(t, staffWith({}, 1 - check1AtPress));

    // The next press plays in the new octave.
    t.pressKey(Qt::Key_N);
    t.releaseKey(Qt::Key_N);
    const int next = 69 - 12 * (1 - check1AtPress);
    QCOMPARE(t.sent(),
             (std::vector<std::uint32_t>{on(pressed), off(pressed), on(next), off(next)}));
}

// Check1 cannot change while recording, but a key held across the Record click can have
// been pressed in the other octave.
void KeyboardPlayingTest::releaseLineHasTheNoteSwitchedOff() {
    TestApp t;
    Form1& f = t.form();
    t.pressKey(Qt::Key_Z);
    t.click(f.Check1());
    startRecording(t, 4000);
    t.capture.clear();
    t.clock.set(4321);
    t.releaseKey(Qt::Key_Z);
    QCOMPARE(t.sent(), std::vector<std::uint32_t>{off(60)});
    QCOMPARE(takeLines(t), QStringList{"00000321 060 S"});
}

// Moves the keyboard focus to a control other than the key buttons and returns it.
using FocusElsewhere = QWidget* (*)(TestApp& t);
Q_DECLARE_METATYPE(FocusElsewhere)

void KeyboardPlayingTest::releaseWithTheFocusElsewhere_data() {
    QTest::addColumn<FocusElsewhere>("focusElsewhere");
    QTest::newRow("Check3, clicked") << FocusElsewhere([](TestApp& t) -> QWidget* {
        t.click(t.form().Check3());
        return t.form().Check3();
    });
    QTest::newRow("Combo1, reached by Tab") << FocusElsewhere([](TestApp& t) -> QWidget* {
        t.form().Combo1()->setFocus(Qt::TabFocusReason);
        return t.form().Combo1();
    });
}

void KeyboardPlayingTest::releaseWithTheFocusElsewhere() {
    QFETCH(FocusElsewhere, focusElsewhere);
    TestApp t;
    Form1& f = t.form();
    t.capture.clear();
    t.pressKey(Qt::Key_Z);
    t.pressKey(Qt::Key_L);
    QWidget* control = focusElsewhere(t);
    QCOMPARE(QApplication::focusWidget(), control);
    QWidget* elsewhere = QApplication::focusWidget();

    t.releaseKey(Qt::Key_Z);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(60), on(73), off(60)}));
    QCOMPARE(keyColours(f), coloursWithRed({25}));
    QCOMPARE(t.app->keyboard().keyState.text(), heldPositions({14}));
    COMPARE_STAFF(t, staffWith({25}));
    // Presses still play only on a key button; a key that is not held is left alone.
    t.pressKey(Qt::Key_X);
    t.releaseKey(Qt::Key_X);
    t.releaseKey(Qt::Key_Z);
    QCOMPARE(t.sent().size(), std::size_t(3));
    QCOMPARE(keyColours(f), coloursWithRed({25}));
    QCOMPARE(QApplication::focusWidget(), elsewhere);
    QCOMPARE(f.Combo1()->currentIndex(), 0);

    t.releaseKey(Qt::Key_L);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(60), on(73), off(60), off(73)}));
    QCOMPARE(keyColours(f), coloursWithRed({}));
    QCOMPARE(t.app->keyboard().keyState.text(), heldPositions({}));
    COMPARE_STAFF(t, staffWith({}));
}

// The release of a key held while the take fills up comes while the limit's message box has
// the focus: the note stops, and no line is appended past the limit.
void KeyboardPlayingTest::releaseInsideTheTakeLimitMessage() {
    TestApp t;
    Form1& f = t.form();
    Recorder& r = t.app->recorder();
    startRecording(t, 0);
    t.clock.set(1);
    t.pressKey(Qt::Key_H);  // line 1, held to the end
    for (std::uint32_t ms = 2; ms < 10000; ms += 2) {
        t.clock.set(ms);
        t.pressKey(Qt::Key_V);
        t.clock.set(ms + 1);
        t.releaseKey(Qt::Key_V);
    }
    QCOMPARE(r.take().count(), 9999);

    MessageBoxCloser closer;
    std::vector<std::uint32_t> sentInTheBox;
    bool focusInTheBox = false;
    closer.onShown = [&](QMessageBox& box) {
        // The box takes the keyboard as it opens (the offscreen platform leaves that to us).
        QApplication::setActiveWindow(&box);
        focusInTheBox =
            QApplication::focusWidget() && QApplication::focusWidget()->window() == &box;
        t.capture.clear();
        t.clock.set(10001);
        // A real key-up to the widget that has the focus inside the box.
        t.releaseKey(Qt::Key_H);
        sentInTheBox = t.sent();
    };
    t.clock.set(10000);
    t.pressKey(Qt::Key_B);  // line 10000

    QCOMPARE(closer.seen.size(), std::size_t(1));
    QVERIFY(focusInTheBox);
    QCOMPARE(sentInTheBox, std::vector<std::uint32_t>{off(68)});
    QCOMPARE(r.take().count(), Take::kLimit);
    QCOMPARE(r.take().line(Take::kLimit - 1), QStringLiteral("00010000 067 P"));
    QCOMPARE(r.recMode, 0);
    QCOMPARE(f.Command1(20)->backColor(), kBlack);
    QCOMPARE(t.app->keyboard().keyState.text(), heldPositions({8}));
    // B's press went on to draw the held keys: only B is left.
    COMPARE_STAFF(t, staffWith({19}));
}

// The offscreen platform never hands the keyboard to another application, so the change of
// the application's state is announced here as the platform announces it.
void KeyboardPlayingTest::lossOfActivationReleasesHeldKeys() {
    TestApp t;
    Form1& f = t.form();
    startRecording(t, 3000);
    t.clock.set(3010);
    t.pressKey(Qt::Key_N);
    t.clock.set(3020);
    t.pressKey(Qt::Key_Z);
    t.clock.set(3030);
    t.mouseDown(40);
    t.capture.clear();

    t.clock.set(3500);
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    // In the order of the key table, as by their key-ups; the mouse's note sounds on.
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{off(60), off(69)}));
    QCOMPARE(takeLines(t), (QStringList{"00000010 069 P", "00000020 060 P", "00000030 088 P",
                                        "00000500 060 S", "00000500 069 S"}));
    QCOMPARE(keyColours(f), coloursWithRed({40}));
    QCOMPARE(t.app->keyboard().keyState.text(), heldPositions({}));
    COMPARE_STAFF(t, staffWith({}));

    // Nothing is held any more: coming back and leaving again changes nothing.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{off(60), off(69)}));
    // The key-ups that come later, if any reach the program, are ignored.
    t.releaseKey(Qt::Key_N);
    QCOMPARE(t.sent().size(), std::size_t(2));
}

QTEST_MAIN(KeyboardPlayingTest)
#include "test_keyboard_playing.moc"
