// The bass-clef button: the clef panel is swapped, the heads go, the middle-C marker moves
// between the two C keys and the keyboard gets the focus back.
#include <QTest>

#include "tests/support/test_app.h"
#include "ui/layout.h"
#include "ui/sprite_sheet.h"

using namespace tonkelin;
using namespace tonkelin::test;

namespace {

// The bare panel the tests compare with. Picture2 holds two 52x93 clef pictures side by side, so a
// check1 of 0 copies from x 0 and 1 from x 52. QImage counts a different pixel format as a
// difference, hence the conversion.
QImage clefPanel(const Form1& f, int check1) {
    return f.Picture2().copy(52 * check1, 0, 52, 93).convertToFormat(QImage::Format_RGB32);
}

// The two markers differ only in the last character, a full-width or a half-width dot. Captions
// are compared exactly, so a test also tells which of them is shown.
const QString kFullWidthDot = QString::fromUtf8("\u3000\u3000\u3000\u30FB");
const QString kHalfWidthDot = QString::fromUtf8("\u3000\u3000\u3000\uFF65");

}  // namespace

class ClefSwitchTest : public QObject {
    Q_OBJECT
private slots:
    void startupShowsTrebleClef();
    void clicksSwapClefAndMoveMarker();
    void switchSendsNothingAndKeepsHeldKeys();
    void keysAreNamedByTheNotesTheyPlay();
    void staffDescribesTheNotesItShows();
};

void ClefSwitchTest::startupShowsTrebleClef() {
    TestApp t;
    QCOMPARE(t.form().Picture3()->image(), clefPanel(t.form(), 0));
    // What the panel shows on screen is its image.
    QCOMPARE(t.form().Picture3()->grab().toImage().convertToFormat(QImage::Format_RGB32),
             clefPanel(t.form(), 0));
}

// The head drawn first makes the swap visible: the panel must equal the bare bass clef afterwards,
// so a head left behind fails the comparison.
void ClefSwitchTest::clicksSwapClefAndMoveMarker() {
    TestApp t;
    Form1& f = t.form();
    QCOMPARE(f.Command1(12)->caption(), kFullWidthDot);
    t.mouseDown(30);  // a head on the panel
    QVERIFY(f.Picture3()->image() != clefPanel(f, 0));

    // Takes the focus away from the keys, so that finding it on key 0 below is the work of the
    // click.
    f.Combo1()->setFocus();
    t.click(f.Check1());
    QCOMPARE(f.Check1()->value(), 1);
    QCOMPARE(f.Picture3()->image(), clefPanel(f, 1));
    QCOMPARE(f.Command1(12)->caption(), QString());
    // The bass clef plays an octave lower, so middle C lies 12 keys further up: 12 + 12 = 24.
    QCOMPARE(f.Command1(24)->caption(), kHalfWidthDot);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Command1(0)));

    t.click(f.Check1());
    QCOMPARE(f.Check1()->value(), 0);
    QCOMPARE(f.Picture3()->image(), clefPanel(f, 0));
    // Back on middle C, now with the half-width dot.
    QCOMPARE(f.Command1(12)->caption(), kHalfWidthDot);
    QCOMPARE(f.Command1(24)->caption(), QString());
}

void ClefSwitchTest::switchSendsNothingAndKeepsHeldKeys() {
    TestApp t;
    t.pressKey(Qt::Key_Z);
    t.capture.clear();
    const QString held = t.app->keyboard().keyState.text();
    t.click(t.form().Check1());
    QVERIFY(t.sent().empty());
    QCOMPARE(t.app->keyboard().keyState.text(), held);
    QCOMPARE(t.form().Command1(12)->backColor(), kRed);
    // The held key's head comes back at its bass-clef place with the next new press.
    t.pressKey(Qt::Key_C);
    // The expected panel, drawn apart from the window: the clef first, then heads for keys 12 (Z)
    // and 16 (C on the computer keyboard, four semitones higher).
    StaffView reference(loadSpriteSheet());
    reference.PaintClef(1);
    reference.DrawNoteHead(12, 1, 0);
    reference.DrawNoteHead(16, 1, 0);
    QCOMPARE(t.form().Picture3()->image(), reference.image());
}

void ClefSwitchTest::keysAreNamedByTheNotesTheyPlay() {
    TestApp t;
    Form1& f = t.form();
    QCOMPARE(f.Command1(0)->accessibleName(), QStringLiteral("C3"));
    QCOMPARE(f.Command1(12)->accessibleName(), QStringLiteral("C4"));
    QCOMPARE(f.Command1(13)->accessibleName(), QString::fromUtf8("C\u266F4"));
    // 47 is 3 * 12 + 11: the twelfth note of the fourth octave, which starts at C6.
    QCOMPARE(f.Command1(47)->accessibleName(), QStringLiteral("B6"));
    t.click(f.Check1());
    QCOMPARE(f.Command1(12)->accessibleName(), QStringLiteral("C3"));
    QCOMPARE(f.Command1(0)->accessibleName(), QStringLiteral("C2"));
    // Captions stay as they are.
    QCOMPARE(f.Command1(0)->caption(), QString());
    QCOMPARE(f.Check1()->accessibleName(), QStringLiteral("Bass clef, one octave lower"));
    QCOMPARE(f.Check3()->toolTip(), QString::fromUtf8("常に手前に表示"));
}

void ClefSwitchTest::staffDescribesTheNotesItShows() {
    TestApp t;
    StaffView* staff = t.form().Picture3();
    QCOMPARE(staff->accessibleDescription(), QStringLiteral("Treble clef, no notes"));
    t.pressKey(Qt::Key_C);
    // Pressed after E4 but listed before it: the description goes by pitch, not by the order of
    // pressing.
    t.pressKey(Qt::Key_Z);
    QCOMPARE(staff->accessibleDescription(), QStringLiteral("Treble clef, notes C4 E4"));
    t.releaseKey(Qt::Key_Z);
    QCOMPARE(staff->accessibleDescription(), QStringLiteral("Treble clef, notes E4"));
    // With both computer keys up, only the mouse's note can appear after the switch. Key 12 then
    // reads C3, not C4.
    t.releaseKey(Qt::Key_C);
    t.click(t.form().Check1());
    t.mouseDown(12);
    QCOMPARE(staff->accessibleDescription(), QStringLiteral("Bass clef, notes C3"));
}

QTEST_MAIN(ClefSwitchTest)
#include "test_clef_switch.moc"
