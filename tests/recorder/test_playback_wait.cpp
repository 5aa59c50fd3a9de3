// The playback wait on the real clock: the event loop's yield with the steady tick count.
// With nothing else to wake the event loop, waiting for a line that is due later ends at the
// due tick by the wait's own doing, soon after it, and the wait sleeps instead of spinning.
// A window event that comes during the wait ends it at once.
#include <time.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "recorder/playback_yield.h"

using namespace tonkelin;

namespace {

// Far past any due time of the tests: only this timer could end a wait that never wakes by
// itself, so such a wait overshoots by this much instead of hanging the test.
constexpr int kRescueMs = 6000;
// How late the playback may see its line on a busy machine.
constexpr int kLateLimitMs = 1000;

// Processor time of this thread, in milliseconds.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

std::int32_t ticksPast(std::uint32_t due, TickSource& ticks) {
    return static_cast<std::int32_t>(ticks.GetTickCount() - due);
}

}  // namespace

class PlaybackWaitTest : public QObject {
    Q_OBJECT
private slots:
    void wakesByItselfAtTheDueTick_data();
    void wakesByItselfAtTheDueTick();
    void aWindowEventEndsTheWaitAtOnce();
};

void PlaybackWaitTest::wakesByItselfAtTheDueTick_data() {
    QTest::addColumn<int>("dueInMs");
    QTest::newRow("due in 3 ms") << 3;
    QTest::newRow("due in 40 ms") << 40;
    QTest::newRow("due in 400 ms") << 400;
}

void PlaybackWaitTest::wakesByItselfAtTheDueTick() {
    QFETCH(int, dueInMs);
    SteadyTickSource ticks;
    EventLoopYield yield(ticks);
    bool rescued = false;
    QTimer rescue;
    rescue.setSingleShot(true);
    connect(&rescue, &QTimer::timeout, [&] { rescued = true; });
    rescue.start(dueInMs + kRescueMs);

    // The playback's own loop: poll the tick count and yield while the line is not due.
    const std::uint32_t due = ticks.GetTickCount() + std::uint32_t(dueInMs);
    const double cpuBefore = threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    int calls = 0;
    while (ticksPast(due, ticks) < 0) {
        yield.yieldUntil(due);
        ++calls;
    }
    const std::int32_t late = ticksPast(due, ticks);
    const double cpuMs = threadCpuMs() - cpuBefore;
    const qint64 wallMs = wall.elapsed();

    QVERIFY2(!rescued, "the wait did not wake by itself");
    QVERIFY2(late <= kLateLimitMs, qPrintable(QStringLiteral("%1 ms late").arg(late)));
    // A sleeping wait takes a few calls and next to no processor time; a spinning one keeps a
    // core busy for the whole wait.
    QVERIFY2(calls <= 50, qPrintable(QStringLiteral("%1 calls").arg(calls)));
    QVERIFY2(cpuMs <= 10 + wallMs / 4.0,
             qPrintable(QStringLiteral("%1 ms of processor time in %2 ms").arg(cpuMs).arg(wallMs)));
}

void PlaybackWaitTest::aWindowEventEndsTheWaitAtOnce() {
    SteadyTickSource ticks;
    EventLoopYield yield(ticks);
    constexpr int kEventInMs = 50;
    bool ran = false;
    QTimer event;
    event.setSingleShot(true);
    connect(&event, &QTimer::timeout, [&] { ran = true; });
    event.start(kEventInMs);
    QElapsedTimer wall;
    wall.start();

    yield.yieldUntil(ticks.GetTickCount() + 5000);
    QVERIFY(ran);
    // Back with the playback long before the line is due: a stop handled here is seen now.
    QVERIFY2(wall.elapsed() <= kEventInMs + kLateLimitMs,
             qPrintable(QStringLiteral("returned after %1 ms").arg(wall.elapsed())));
}

QTEST_GUILESS_MAIN(PlaybackWaitTest)
#include "test_playback_wait.moc"
