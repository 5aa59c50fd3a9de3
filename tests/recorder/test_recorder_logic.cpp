// The recorder on its own, on a fake view: the controls each click enables, the focus step
// that ends every click, and the take limit's message followed by the stop.
#include <QTest>

#include "recorder/recorder.h"
#include "recorder/take.h"
#include "tests/support/fake_views.h"
#include "tests/support/test_clock.h"

using namespace tonkelin;
using namespace tonkelin::test;

namespace {

struct Rig {
    CallLog log;
    LoggedMidi midi{log};
    FakeTransportView view{log};
    test::TestClock clock{500};
    NoYield yield;
    Recorder recorder{view, midi.midi, clock, yield};
};

QStringList allOff() {
    QStringList out;
    for (int n = 0; n < 128; ++n) out << QStringLiteral("off %1").arg(n);
    return out;
}

}  // namespace

class RecorderLogicTest : public QObject {
    Q_OBJECT
private slots:
    void everyClickEndsWithTheFocusStep();
    void takeLimitShowsTheMessageThenStops();
};

void RecorderLogicTest::everyClickEndsWithTheFocusStep() {
    Rig r;
    r.recorder.Command2_Click(0);
    QCOMPARE(r.view.enabledNames(), QStringLiteral("Stop"));
    QCOMPARE(r.log.lines(), QStringList{"focus"});
    QCOMPARE(r.recorder.recMode, 1);
    QCOMPARE(r.recorder.recStartTick, 500u);

    r.log.clear();
    r.recorder.Command2_Click(1);
    QCOMPARE(r.view.enabledNames(), QStringLiteral("Check1 Check2 Record Check3 Combo1"));
    QCOMPARE(r.log.lines(), allOff() + QStringList{"focus"});

    // Any other index runs no action, but the focus step all the same.
    r.log.clear();
    r.recorder.Command2_Click(7);
    QCOMPARE(r.log.lines(), QStringList{"focus"});
    QCOMPARE(r.recorder.recMode, 0);
}

void RecorderLogicTest::takeLimitShowsTheMessageThenStops() {
    Rig r;
    r.recorder.Command2_Click(0);
    for (int i = 1; i < Take::kLimit; ++i) r.recorder.AppendTakeEvent(60, TakeEvent::Press);
    int linesAtTheMessage = 0;
    int modeAtTheMessage = -1;
    r.view.onLimitMessage = [&] {
        linesAtTheMessage = r.recorder.take().count();
        modeAtTheMessage = r.recorder.recMode;
        // A release handled while the message is up appends nothing.
        r.recorder.AppendTakeEvent(60, TakeEvent::Release);
    };
    r.log.clear();
    r.clock.set(1500);
    r.recorder.AppendTakeEvent(64, TakeEvent::Release);
    QCOMPARE(r.log.lines(), QStringList{"limit message"} + allOff() + QStringList{"focus"});
    QCOMPARE(linesAtTheMessage, Take::kLimit);
    QCOMPARE(modeAtTheMessage, 1);
    QCOMPARE(r.recorder.take().count(), Take::kLimit);
    QCOMPARE(r.recorder.take().line(Take::kLimit - 1), QStringLiteral("00001000 064 S"));
    QCOMPARE(r.recorder.recMode, 0);
    QCOMPARE(r.view.enabledNames(), QStringLiteral("Check1 Check2 Record Play Check3 Combo1"));
}

QTEST_MAIN(RecorderLogicTest)
#include "test_recorder_logic.moc"
