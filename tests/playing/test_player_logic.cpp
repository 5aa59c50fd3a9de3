// The players on their own, on a fake view: what each key and mouse event asks of the MIDI
// output and the screen, in order.
#include <QTest>

#include "play/keyboard_player.h"
#include "play/mouse_player.h"
#include "recorder/recorder.h"
#include "tests/support/fake_views.h"
#include "tests/support/test_clock.h"

using namespace tonkelin;
using namespace tonkelin::test;

namespace {

// The players with a recorder, on fakes; everything they do goes into one log.
struct Rig {
    // Members are built in the order they are declared. The fakes take the log, the recorder takes
    // the fakes, and both players take the recorder, so moving one below its user would hand over
    // an object not yet constructed.
    CallLog log;
    LoggedMidi midi{log};
    FakePianoView view{log};
    FakeTransportView transport{log};
    test::TestClock clock{1000};
    NoYield yield;
    Recorder recorder{transport, midi.midi, clock, yield};
    KeyboardPlayer keyboard{view, midi.midi, recorder};
    MousePlayer mouse{view, midi.midi, recorder};

    // The log is emptied first, so the result holds only what these events caused. Presses made
    // outside a take() set the stage without showing up in the expected list.
    QStringList take(std::function<void()> events) {
        log.clear();
        events();
        return log.lines();
    }
    // Letters can be passed as characters, since a capital's character code is its key code here:
    // 'Z' is 90, the first row of the table below.
    void keyDown(std::int16_t code) { keyboard.Command1_KeyDown(0, code, 0); }
    void keyUp(std::int16_t code) { keyboard.Command1_KeyUp(0, code, 0); }
};

}  // namespace

// Every test builds its own Rig, so no held key or clef setting carries over from one data row to
// the next.
class PlayerLogicTest : public QObject {
    Q_OBJECT
private slots:
    void computerKey_data();
    void computerKey();
    void heldKeysAreRedrawnInTableOrder();
    void repeatsAndStrayReleasesOnlyColour();
    void releaseOfAllHeldKeysGoesByTheTable();
    void mouseKey_data();
    void mouseKey();
    void mouseReleaseInTwoHalves();
};

void PlayerLogicTest::computerKey_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("check1");
    QTest::addColumn<int>("screenKey");
    QTest::addColumn<int>("note");
    QTest::addColumn<QString>("ownColour");
    struct Row {
        int code;
        // The note with Check1 up is 48 plus this index: 12 gives 60, 28 gives 76.
        int screenKey;
        int note;      // with Check1 up
        int bassNote;  // with Check1 down: an octave lower
        const char* own;
    };
    const Row rows[] = {
        {90, 12, 60, 48, "white"},  {83, 13, 61, 49, "black"},  {88, 14, 62, 50, "white"},
        {68, 15, 63, 51, "black"},  {67, 16, 64, 52, "white"},  {86, 17, 65, 53, "white"},
        {71, 18, 66, 54, "black"},  {66, 19, 67, 55, "white"},  {72, 20, 68, 56, "black"},
        {78, 21, 69, 57, "white"},  {74, 22, 70, 58, "black"},  {77, 23, 71, 59, "white"},
        {188, 24, 72, 60, "white"}, {76, 25, 73, 61, "black"},  {190, 26, 74, 62, "white"},
        {187, 27, 75, 63, "black"}, {191, 28, 76, 64, "white"},
    };
    // 17 keys in two clefs make 34 data rows, each named by its code and clef so that a failure
    // points to one key.
    for (int check1 = 0; check1 <= 1; ++check1)
        for (const Row& row : rows)
            QTest::addRow("code %d, Check1 %d", row.code, check1)
                << row.code << check1 << row.screenKey << (check1 == 0 ? row.note : row.bassNote)
                << QString::fromLatin1(row.own);
}

// Press: red, note-on, the held keys' heads. Release: own colour, note-off, bare clef, the
// heads of the keys still held (none).
void PlayerLogicTest::computerKey() {
    QFETCH(int, code);
    QFETCH(int, check1);
    QFETCH(int, screenKey);
    QFETCH(int, note);
    QFETCH(QString, ownColour);
    Rig r;
    // The clef has to be set before the press, which picks the note: code 90 gives 60 or 48.
    r.view.bassClef = check1;
    const auto c = static_cast<std::int16_t>(code);
    QCOMPARE(r.take([&] { r.keyDown(c); }),
             (QStringList{QStringLiteral("colour %1 red").arg(screenKey),
                          QStringLiteral("on %1").arg(note),
                          QStringLiteral("RedrawHeldNotes %1").arg(screenKey)}));
    QCOMPARE(r.take([&] { r.keyUp(c); }),
             (QStringList{QStringLiteral("colour %1 %2").arg(screenKey).arg(ownColour),
                          QStringLiteral("off %1").arg(note), "PaintClef", "RedrawHeldNotes"}));
}

void PlayerLogicTest::heldKeysAreRedrawnInTableOrder() {
    Rig r;
    // The filter drops the colour and note-on lines. L goes down first, yet 25 stays last, because
    // the heads follow the table and not the order of pressing.
    QCOMPARE(
        r.take([&] {
             r.keyDown('L');
             r.keyDown('Z');
             r.keyDown('C');
         }).filter("RedrawHeldNotes"),
        (QStringList{"RedrawHeldNotes 25", "RedrawHeldNotes 12 25", "RedrawHeldNotes 12 16 25"}));
    QCOMPARE(r.take([&] { r.keyUp('Z'); }),
             (QStringList{"colour 12 white", "off 60", "PaintClef", "RedrawHeldNotes 16 25"}));
    // One character per table position, counted from 1: C at 5 and L at 14 are still down, and Z
    // at 1 is back to 0.
    QCOMPARE(r.keyboard.keyState.text(), QStringLiteral("00001000000001000000000000"));
}

void PlayerLogicTest::repeatsAndStrayReleasesOnlyColour() {
    Rig r;
    r.keyDown('J');
    QCOMPARE(r.take([&] { r.keyDown('J'); }), QStringList{"colour 22 red"});
    r.keyUp('J');
    QCOMPARE(r.take([&] { r.keyUp('J'); }), QStringList{"colour 22 black"});
    // A key outside the table asks nothing at all.
    QCOMPARE(r.take([&] {
        r.keyDown('A');
        r.keyUp('A');
        // J is already up. Unlike a stray keyUp, which still recolours the key, this call logs
        // nothing.
        r.keyboard.releaseHeldKey('J');
    }),
             QStringList{});
}

void PlayerLogicTest::releaseOfAllHeldKeysGoesByTheTable() {
    Rig r;
    r.keyDown(191);       // slash, position 17
    r.keyDown('S');       // position 2
    r.view.bassClef = 1;  // a release stops the note its press started
    // S was pressed last but goes first, by its position. Each key gets a complete release, so 28
    // is redrawn once before its own turn. The notes stay 61 and 76, although the bass clef would
    // now give 49 and 64.
    QCOMPARE(r.take([&] { r.keyboard.releaseAllHeldKeys(); }),
             (QStringList{"colour 13 black", "off 61", "PaintClef", "RedrawHeldNotes 28",
                          "colour 28 white", "off 76", "PaintClef", "RedrawHeldNotes"}));
}

void PlayerLogicTest::mouseKey_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("check1");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("note");
    QTest::addColumn<QString>("ownColour");
    QTest::newRow("lowest key") << 0 << 0 << 20 << 48 << "white";
    QTest::newRow("lowest key, bass clef") << 0 << 1 << 20 << 36 << "white";
    QTest::newRow("highest key") << 47 << 0 << 20 << 95 << "white";
    // The note is 48 + 46 - 12 = 82.
    QTest::newRow("a black key") << 46 << 1 << 16 << 82 << "black";
    QTest::newRow("a white key 16 wide turns black") << 12 << 0 << 16 << 60 << "black";
}

// Press: note-on, red, the one head. Release: note-off, the colour by the width, bare clef.
void PlayerLogicTest::mouseKey() {
    QFETCH(int, key);
    QFETCH(int, check1);
    QFETCH(int, width);
    QFETCH(int, note);
    QFETCH(QString, ownColour);
    Rig r;
    r.view.bassClef = check1;
    r.view.widths[key] = width;
    const auto i = static_cast<std::int16_t>(key);
    // The mouse sends the note before it colours the key, the reverse of a computer key.
    QCOMPARE(
        r.take([&] { r.mouse.Command1_MouseDown(i, 1, 0, 0, 0); }),
        (QStringList{QStringLiteral("on %1").arg(note), QStringLiteral("colour %1 red").arg(key),
                     QStringLiteral("DrawNoteHead %1").arg(key)}));
    // No RedrawHeldNotes follows the clef here, unlike the release of a computer key.
    QCOMPARE(r.take([&] { r.mouse.Command1_MouseUp(i, 1, 0, 0, 0); }),
             (QStringList{QStringLiteral("off %1").arg(note),
                          QStringLiteral("colour %1 %2").arg(key).arg(ownColour), "PaintClef"}));
}

void PlayerLogicTest::mouseReleaseInTwoHalves() {
    Rig r;
    r.mouse.Command1_MouseDown(30, 1, 0, 0, 0);
    r.view.bassClef = 1;
    // The first half sends only the note-off, for the note of the press: 48 + 30 = 78, not the 66
    // of the bass clef set since.
    QCOMPARE(r.take([&] { r.mouse.releaseNote(30); }), QStringList{"off 78"});
    // The colour is chosen in the second half, so the width need only be set by then. That half
    // sends no second note-off.
    r.view.widths[30] = 16;
    QCOMPARE(r.take([&] { r.mouse.showReleased(30); }),
             (QStringList{"colour 30 black", "PaintClef"}));
}

// The Q_OBJECT class lives in this .cpp, so its moc output has to be included below it, or the
// program would not link.
QTEST_MAIN(PlayerLogicTest)
#include "test_player_logic.moc"
