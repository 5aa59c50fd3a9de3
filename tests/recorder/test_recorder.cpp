// The recorder: its states and the controls each one enables, the take lines that recording
// writes, the stop, and the take limit with its message box.
#include <QMessageBox>
#include <QTest>
#include <functional>

#include "recorder/take.h"
#include "tests/recorder/recorder_test_util.h"
#include "tests/support/message_box_closer.h"
#include "ui/sprite_sheet.h"

using namespace tonkelin;
using namespace tonkelin::test;

class RecorderTest : public QObject {
    Q_OBJECT
private slots:
    void enabledControls_data();
    void enabledControls();
    void recordedLines_data();
    void recordedLines();
    void timeFieldFollowsTheTickCount_data();
    void timeFieldFollowsTheTickCount();
    void recordThenStopWithoutANote();
    void keyHeldAcrossRecordClickHasOnlyItsRelease();
    void recordAgainDiscardsTheTake();
    void stopSilencesHeldKeysAndDropsTheirRelease();
    void otherButtonIndexRunsNoAction();
    void takeLimit();
};

// Brings the program into a state and calls look() there.
using Reach = void (*)(TestApp& t, const std::function<void()>& look);
Q_DECLARE_METATYPE(Reach)

void RecorderTest::enabledControls_data() {
    QTest::addColumn<Reach>("reach");
    QTest::addColumn<int>("recMode");
    QTest::addColumn<QString>("enabled");
    QTest::newRow("at start") << Reach([](TestApp&, const std::function<void()>& look) { look(); })
                              << 0 << kIdleEmpty;
    QTest::newRow("recording") << Reach([](TestApp& t, const std::function<void()>& look) {
        t.click(t.form().Command2(0));
        look();
    }) << 1 << kRecordingControls;
    QTest::newRow("idle, take empty") << Reach([](TestApp& t, const std::function<void()>& look) {
        recordTake(t, QString());
        look();
    }) << 0 << kIdleEmpty;
    QTest::newRow("idle, take not empty")
        << Reach([](TestApp& t, const std::function<void()>& look) {
               recordTake(t, "+Z@10 -Z@20");
               look();
           })
        << 0 << kIdleWithTake;
    QTest::newRow("playing") << Reach([](TestApp& t, const std::function<void()>& look) {
        recordTake(t, "+Z@10 -Z@20");
        // The first wait for the line at 10 ms.
        t.yield.onYield = [&t, look](std::uint32_t) {
            if (t.yield.yields == 1) look();
        };
        t.click(t.form().Command2(2));
        QCOMPARE(t.yield.yields, 20);
    }) << 2 << kPlayingControls;
}

void RecorderTest::enabledControls() {
    QFETCH(Reach, reach);
    QFETCH(int, recMode);
    QFETCH(QString, enabled);
    TestApp t;
    Form1& f = t.form();
    QStringList seen;
    QList<int> seenModes;
    reach(t, [&] {
        seen << enabledControlNames(f);
        seenModes << t.app->recorder().recMode;
    });
    QCOMPARE(seen, QStringList{enabled});
    QCOMPARE(seenModes, QList<int>{recMode});
    // The keys and the picture boxes are never disabled.
    for (int i = 0; i < 48; ++i) QVERIFY(f.Command1(i)->isEnabled());
    QVERIFY(f.Picture1()->isEnabled());
    QVERIFY(f.Picture3()->isEnabled());
}

void RecorderTest::recordedLines_data() {
    QTest::addColumn<bool>("bassClef");
    QTest::addColumn<int>("mouseKey");  // -1: the computer key Z
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("computer key, middle C")
        << false << -1 << QStringList{"00001234 060 P", "00001500 060 S"};
    QTest::newRow("computer key, bass clef one octave down")
        << true << -1 << QStringList{"00001234 048 P", "00001500 048 S"};
    QTest::newRow("mouse on key 0")
        << false << 0 << QStringList{"00001234 048 P", "00001500 048 S"};
    QTest::newRow("mouse on key 47, bass clef")
        << true << 47 << QStringList{"00001234 083 P", "00001500 083 S"};
}

void RecorderTest::recordedLines() {
    QFETCH(bool, bassClef);
    QFETCH(int, mouseKey);
    QFETCH(QStringList, lines);
    TestApp t;
    Form1& f = t.form();
    if (bassClef) t.click(f.Check1());
    t.click(f.Command2(0));
    t.capture.clear();
    t.clock.advance(1234);
    if (mouseKey < 0)
        t.pressKey(Qt::Key_Z);
    else
        t.mouseDown(mouseKey);
    t.clock.advance(266);
    if (mouseKey < 0)
        t.releaseKey(Qt::Key_Z);
    else
        t.mouseUp(mouseKey);
    QCOMPARE(t.app->recorder().take().lines(), lines);
    // The note recorded is the note that was sent.
    const int note = lines.front().mid(9, 3).toInt();
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{on(note), off(note)}));
}

void RecorderTest::timeFieldFollowsTheTickCount_data() {
    QTest::addColumn<std::uint32_t>("recordTick");
    QTest::addColumn<std::uint32_t>("pressTick");
    QTest::addColumn<QString>("line");
    QTest::newRow("across the 32-bit wrap") << 0xFFFFFF00u << 0x00000010u << "00000272 060 P";
    QTest::newRow("27.8 hours later, 9 digits") << 1000u << 1000u + 123456789u << "23456789 060 P";
}

void RecorderTest::timeFieldFollowsTheTickCount() {
    QFETCH(std::uint32_t, recordTick);
    QFETCH(std::uint32_t, pressTick);
    QFETCH(QString, line);
    TestApp t;
    t.clock.set(recordTick);
    t.click(t.form().Command2(0));
    QCOMPARE(t.app->recorder().recStartTick, recordTick);
    t.clock.set(pressTick);
    t.pressKey(Qt::Key_Z);
    QCOMPARE(t.app->recorder().take().lines(), QStringList{line});
}

void RecorderTest::recordThenStopWithoutANote() {
    TestApp t;
    Form1& f = t.form();
    t.click(f.Command2(0));
    QCOMPARE(t.app->recorder().recMode, 1);
    t.capture.clear();
    t.click(f.Command2(1));
    QCOMPARE(t.app->recorder().recMode, 0);
    QCOMPARE(t.app->recorder().take().count(), 0);
    QVERIFY(!f.Command2(2)->isEnabled());
    QCOMPARE(enabledControlNames(f), kIdleEmpty);
    QCOMPARE(t.sent(), allNotesOff());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Command1(0)));
}

void RecorderTest::keyHeldAcrossRecordClickHasOnlyItsRelease() {
    TestApp t;
    t.pressKey(Qt::Key_Z);
    t.click(t.form().Command2(0));
    t.clock.advance(250);
    t.releaseKey(Qt::Key_Z);
    QCOMPARE(t.app->recorder().take().lines(), QStringList{"00000250 060 S"});
}

void RecorderTest::recordAgainDiscardsTheTake() {
    TestApp t;
    recordTake(t, "+Z@10 -Z@20");
    QCOMPARE(t.app->recorder().take().count(), 2);
    recordTake(t, "+X@5");
    QCOMPARE(t.app->recorder().take().lines(), QStringList{"00000005 062 P"});
}

void RecorderTest::stopSilencesHeldKeysAndDropsTheirRelease() {
    TestApp t;
    Form1& f = t.form();
    t.click(f.Command2(0));
    t.clock.advance(100);
    t.pressKey(Qt::Key_Z);
    t.mouseDown(40, Qt::RightButton);  // held while the left button clicks Stop
    t.capture.clear();
    t.click(f.Command2(1));
    QCOMPARE(t.sent(), allNotesOff());
    // The keys stay lit and held until released.
    QCOMPARE(f.Command1(12)->backColor(), kRed);
    QCOMPARE(f.Command1(40)->backColor(), kRed);
    QVERIFY(t.app->keyboard().keyState.held(1));
    t.capture.clear();
    t.clock.advance(100);
    t.releaseKey(Qt::Key_Z);
    t.mouseUp(40, Qt::RightButton);
    QCOMPARE(t.sent(), (std::vector<std::uint32_t>{off(60), off(88)}));
    QCOMPARE(t.app->recorder().take().lines(), (QStringList{"00000100 060 P", "00000100 088 P"}));
}

void RecorderTest::otherButtonIndexRunsNoAction() {
    TestApp t;
    Form1& f = t.form();
    recordTake(t, "+Z@10 -Z@20");
    f.Combo1()->setFocus();
    t.capture.clear();
    t.app->recorder().Command2_Click(3);
    QCOMPARE(t.app->recorder().recMode, 0);
    QCOMPARE(enabledControlNames(f), kIdleWithTake);
    QCOMPARE(t.app->recorder().take().count(), 2);
    QVERIFY(t.sent().empty());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Command1(0)));
}

// The 10000th line: kept, the message box shown once and closed with a real click, then the
// stop; the key handler that appended the line still draws its head; a release handled while
// the box is open sends its note-off and appends nothing.
void RecorderTest::takeLimit() {
    TestApp t;
    Form1& f = t.form();
    Recorder& r = t.app->recorder();
    const std::uint32_t start = t.clock.GetTickCount();
    t.click(f.Command2(0));
    // Lines 1..9998: V pressed and released, one line a millisecond.
    for (std::uint32_t ms = 1; ms <= 9998; ms += 2) {
        t.clock.set(start + ms);
        t.pressKey(Qt::Key_V);
        t.clock.set(start + ms + 1);
        t.releaseKey(Qt::Key_V);
    }
    QCOMPARE(r.take().count(), 9998);
    // Line 9999: the mouse holds on-screen key 30 (note 78).
    t.clock.set(start + 9999);
    t.mouseDown(30);

    MessageBoxCloser closer;
    int linesWhileShown = -1;
    int modeWhileShown = -1;
    closer.onShown = [&](QMessageBox&) {
        linesWhileShown = r.take().count();
        modeWhileShown = r.recMode;
        t.clock.set(start + 10001);
        t.mouseUp(30);
    };
    // Line 10000: Z pressed.
    t.clock.set(start + 10000);
    t.capture.clear();
    t.pressKey(Qt::Key_Z);

    QCOMPARE(closer.seen.size(), size_t(1));
    const MessageBoxCloser::Seen& box = closer.seen.front();
    QCOMPARE(box.text, QString::fromUtf8("記録数の限界に達したので終了します"));
    QCOMPARE(box.title, QStringLiteral("Tonkelin"));
    QCOMPARE(box.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.buttonCount, 1);
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QVERIFY(!box.hasIconPixmap);
    QVERIFY(box.modal);
    QCOMPARE(linesWhileShown, Take::kLimit);
    QCOMPARE(modeWhileShown, 1);
    QVERIFY(!QApplication::activeModalWidget());

    QCOMPARE(r.take().count(), Take::kLimit);
    QCOMPARE(r.take().line(9998), QStringLiteral("00009999 078 P"));
    QCOMPARE(r.take().line(9999), QStringLiteral("00010000 060 P"));
    // The press, the release handled inside the box, then the stop's 128 note-offs.
    std::vector<std::uint32_t> expected{on(60), off(78)};
    for (std::uint32_t m : allNotesOff()) expected.push_back(m);
    QCOMPARE(t.sent(), expected);
    QCOMPARE(r.recMode, 0);
    QCOMPARE(enabledControlNames(f), kIdleWithTake);
    // The focus step ran: the first key takes the focus as the window is active again.
    QCOMPARE(f.focusWidget(), static_cast<QWidget*>(f.Command1(0)));
    QApplication::setActiveWindow(&f);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Command1(0)));

    // The key-down handler went on to draw the held Z after the box closed (the mouse-up
    // inside the box had left the bare clef): middle C alone.
    StaffView reference(loadSpriteSheet());
    reference.PaintClef(0);
    reference.DrawNoteHead(12, 0, 0);
    QCOMPARE(f.Picture3()->image(), reference.image());
    QCOMPARE(f.Command1(12)->backColor(), kRed);

    // Nothing more is appended.
    t.clock.advance(5);
    t.releaseKey(Qt::Key_Z);
    t.pressKey(Qt::Key_X);
    QCOMPARE(r.take().count(), Take::kLimit);
    QCOMPARE(closer.seen.size(), size_t(1));
}

QTEST_MAIN(RecorderTest)
#include "test_recorder.moc"
