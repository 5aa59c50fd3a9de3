// Playback on the manual clock: lines go out at their times from the Play click, a stop
// drops what is not yet due, the window stays playable, and closing the window ends it.
#include <QComboBox>
#include <QTest>
#include <QTimer>

#include "tests/recorder/recorder_test_util.h"

using namespace tonkelin;
using namespace tonkelin::test;

namespace {

constexpr std::uint32_t kPlayTick = 100000;

// Sets the clock to tick, then clicks Play; the playback runs inside the click.
void play(TestApp& t, std::uint32_t tick) {
    t.clock.set(tick);
    t.clearSent();
    t.yield.yields = 0;
    t.click(t.form().Command2(2));
}

}  // namespace

class PlaybackTest : public QObject {
    Q_OBJECT
private slots:
    void playsLinesAtTheirTimes_data();
    void playsLinesAtTheirTimes();
    void stopWhileWaiting_data();
    void stopWhileWaiting();
    void playAlongIsHeardNotRecorded();
    void controlsDuringPlayback_data();
    void controlsDuringPlayback();
    void closingTheWindowEndsPlayback();
    void closingTheWindowLetsTheProgramExit();
};

void PlaybackTest::playsLinesAtTheirTimes_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("take");
    QTest::addColumn<QStringList>("sent");
    const std::uint32_t p = kPlayTick;
    QTest::newRow("2 s of silence, then lines with equal times back to back")
        << "+Z@2000 -Z@2250 +X@2250 -X@2600"
        << QStringList{"00002000 060 P", "00002250 060 S", "00002250 062 P", "00002600 062 S"}
        << (QStringList{onAt(60, p + 2000), offAt(60, p + 2250), onAt(62, p + 2250),
                        offAt(62, p + 2600)} +
            allOffAt(p + 2600));
    QTest::newRow("one line") << "+C@40" << QStringList{"00000040 064 P"}
                              << (QStringList{onAt(64, p + 40)} + allOffAt(p + 40));
    QTest::newRow("a release whose press came before the Record click")
        << "+Z@-1 -Z@700" << QStringList{"00000700 060 S"}
        << (QStringList{offAt(60, p + 700)} + allOffAt(p + 700));
}

void PlaybackTest::playsLinesAtTheirTimes() {
    QFETCH(QString, script);
    QFETCH(QStringList, take);
    QFETCH(QStringList, sent);
    TestApp t;
    Form1& f = t.form();
    Recorder& r = t.app->recorder();
    recordTake(t, script);
    QCOMPARE(r.take().lines(), take);

    play(t, kPlayTick);
    QCOMPARE(stampedMessages(t), sent);
    // One yield per millisecond of waiting, none once the last line is due.
    QCOMPARE(t.yield.yields, int(parseTakeLine(take.back()).time));
    QCOMPARE(r.recStartTick, kPlayTick);
    QCOMPARE(r.take().listIndex(), std::int16_t(take.size() - 1));
    QCOMPARE(r.take().lines(), take);
    QCOMPARE(r.recMode, 0);
    QCOMPARE(enabledControlNames(f), kIdleWithTake);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Command1(0)));
    // Playback only sends: it lights no key.
    QCOMPARE(f.Command1(12)->backColor(), kWhite);
}

void PlaybackTest::stopWhileWaiting_data() {
    QTest::addColumn<std::uint32_t>("stopAt");
    QTest::addColumn<QStringList>("sent");
    const std::uint32_t p = kPlayTick;
    QTest::newRow("in the silence before the first line")
        << 1000u << (allOffAt(p + 1000) + allOffAt(p + 1000));
    QTest::newRow("between two lines")
        << 2100u << (QStringList{onAt(60, p + 2000)} + allOffAt(p + 2100) + allOffAt(p + 2100));
    // The line that falls due during the stop, and the one with the same time, still go out.
    QTest::newRow("as two lines fall due")
        << 2250u
        << (QStringList{onAt(60, p + 2000)} + allOffAt(p + 2250) +
            QStringList{offAt(60, p + 2250), onAt(62, p + 2250)} + allOffAt(p + 2250));
}

void PlaybackTest::stopWhileWaiting() {
    QFETCH(std::uint32_t, stopAt);
    QFETCH(QStringList, sent);
    TestApp t;
    Form1& f = t.form();
    Recorder& r = t.app->recorder();
    recordTake(t, "+Z@2000 -Z@2250 +X@2250 -X@2600");
    const QStringList take = r.take().lines();

    int yieldsAtStop = -1;
    t.yield.onYield = [&](std::uint32_t now) {
        if (now != kPlayTick + stopAt) return;
        QCOMPARE(r.recMode, 2);
        t.click(f.Command2(1));
        yieldsAtStop = t.yield.yields;
    };
    play(t, kPlayTick);
    QCOMPARE(stampedMessages(t), sent);
    QCOMPARE(t.stamped().size(), size_t(sent.size()));
    // No yield after the stop: the rest of the walk does not wait.
    QCOMPARE(yieldsAtStop, int(stopAt));
    QCOMPARE(t.yield.yields, int(stopAt));
    QCOMPARE(r.take().listIndex(), std::int16_t(3));
    QCOMPARE(r.take().lines(), take);
    QCOMPARE(r.recMode, 0);
    QCOMPARE(enabledControlNames(f), kIdleWithTake);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Command1(0)));

    // Played again, the take starts from its first line.
    t.yield.onYield = nullptr;
    const std::uint32_t again = kPlayTick + 50000;
    play(t, again);
    const QStringList replay = QStringList{onAt(60, again + 2000), offAt(60, again + 2250),
                                           onAt(62, again + 2250), offAt(62, again + 2600)} +
                               allOffAt(again + 2600);
    QCOMPARE(stampedMessages(t), replay);
}

// Keys played during playback sound in the yields and are not recorded; the closing
// note-offs silence a key still held, which stays lit until released.
void PlaybackTest::playAlongIsHeardNotRecorded() {
    TestApp t;
    Form1& f = t.form();
    Recorder& r = t.app->recorder();
    recordTake(t, "+Z@100 -Z@400");
    const QStringList take = r.take().lines();
    t.yield.onYield = [&](std::uint32_t now) {
        // To whatever key button has the focus: the computer keys play during playback.
        if (now == kPlayTick + 150) t.pressKey(Qt::Key_X);
        if (now == kPlayTick + 200) t.releaseKey(Qt::Key_X);
        if (now == kPlayTick + 250) t.pressKey(Qt::Key_C);
        if (now == kPlayTick + 300) t.mouseDown(0);
        if (now == kPlayTick + 350) t.mouseUp(0);
    };
    play(t, kPlayTick);
    const std::uint32_t p = kPlayTick;
    const QStringList heard =
        QStringList{onAt(60, p + 100), onAt(62, p + 150),  offAt(62, p + 200), onAt(64, p + 250),
                    onAt(48, p + 300), offAt(48, p + 350), offAt(60, p + 400)} +
        allOffAt(p + 400);
    QCOMPARE(stampedMessages(t), heard);
    QCOMPARE(r.take().lines(), take);
    QCOMPARE(f.Command1(16)->backColor(), kRed);
    QVERIFY(t.app->keyboard().keyState.held(5));

    t.clearSent();
    t.releaseKey(Qt::Key_C);
    QCOMPARE(t.sent(), std::vector<std::uint32_t>{off(64)});
    QCOMPARE(r.take().lines(), take);
}

// Uses a control of the window while the take plays; then checks its value.
using UseControl = void (*)(TestApp& t);
Q_DECLARE_METATYPE(UseControl)

void PlaybackTest::controlsDuringPlayback_data() {
    QTest::addColumn<UseControl>("use");
    QTest::addColumn<UseControl>("check");
    QTest::addColumn<QStringList>("sent");
    const std::uint32_t p = kPlayTick;
    // A new instrument sounds from the next line on.
    QTest::newRow("instrument list") << UseControl([](TestApp& t) {
        QComboBox* list = t.form().Combo1();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
    }) << UseControl([](TestApp& t) { QCOMPARE(t.form().Combo1()->currentIndex(), 1); })
                                     << (QStringList{onAt(60, p + 100), offAt(60, p + 200),
                                                     "program 1 @" + QString::number(p + 250),
                                                     onAt(62, p + 300), offAt(62, p + 400)} +
                                         allOffAt(p + 400));
    // The take holds the notes as they were sent: no transposition.
    QTest::newRow("bass clef") << UseControl([](TestApp& t) {
        t.click(t.form().Check1());
    }) << UseControl([](TestApp& t) { QCOMPARE(t.form().Check1()->value(), 1); })
                               << (QStringList{onAt(60, p + 100), offAt(60, p + 200),
                                               onAt(62, p + 300), offAt(62, p + 400)} +
                                   allOffAt(p + 400));
}

void PlaybackTest::controlsDuringPlayback() {
    QFETCH(UseControl, use);
    QFETCH(UseControl, check);
    QFETCH(QStringList, sent);
    TestApp t;
    recordTake(t, "+Z@100 -Z@200 +X@300 -X@400");
    t.yield.onYield = [&](std::uint32_t now) {
        if (now == kPlayTick + 250) use(t);
    };
    play(t, kPlayTick);
    QCOMPARE(stampedMessages(t), sent);
    check(t);
}

// The window closes inside a yield: the playback returns from it at once, sends nothing to
// the closed output and leaves the controls alone. The mapper's close ends the note that
// the playback left sounding.
void PlaybackTest::closingTheWindowEndsPlayback() {
    TestApp t;
    Form1& f = t.form();
    recordTake(t, "+Z@100 -Z@400");
    t.yield.onYield = [&](std::uint32_t now) {
        if (now == kPlayTick + 150) QVERIFY(f.close());
    };
    bool sentAfterClose = false;
    // Written on the mapper's thread, read after its close.
    t.capture.setOnSend(
        [&](std::uint32_t) { sentAfterClose = sentAfterClose || !t.capture.isOpen(); });
    play(t, kPlayTick);
    QCOMPARE(stampedMessages(t),
             (QStringList{onAt(60, kPlayTick + 100), offAt(60, kPlayTick + 150)}));
    QVERIFY(!sentAfterClose);
    QVERIFY(!t.capture.isOpen());
    QCOMPARE(t.capture.closes(), 1);
    QCOMPARE(t.yield.yields, 150);
    QVERIFY(!f.isVisible());
    // The closing steps did not run on the closed window's controls.
    QVERIFY(f.Command2(1)->isEnabled());
    QVERIFY(!f.Command2(2)->isEnabled());
}

// The same close from inside the running event loop: the loop ends as the window closes,
// so the program exits.
void PlaybackTest::closingTheWindowLetsTheProgramExit() {
    TestApp t;
    Form1& f = t.form();
    recordTake(t, "+Z@100 -Z@400");
    t.yield.onYield = [&](std::uint32_t now) {
        if (now == kPlayTick + 150) f.close();
    };
    bool clickReturned = false;
    QTimer::singleShot(0, &f, [&] {
        play(t, kPlayTick);
        clickReturned = true;
    });
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(30000);
    QVERIFY(QApplication::quitOnLastWindowClosed());
    const int status = QApplication::exec();
    QVERIFY(!timedOut);
    QCOMPARE(status, 0);
    QVERIFY(clickReturned);
    QCOMPARE(t.yield.yields, 150);
    QCOMPARE(stampedMessages(t),
             (QStringList{onAt(60, kPlayTick + 100), offAt(60, kPlayTick + 150)}));
}

QTEST_MAIN(PlaybackTest)
#include "test_playback.moc"
