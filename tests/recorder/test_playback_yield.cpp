// The event loop's yield: one call runs the events that are pending and then returns at
// once, so a stop handled there is seen by the next poll before any later event can run.
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include "recorder/playback_yield.h"
#include "tests/support/test_clock.h"

using namespace tonkelin;

class PlaybackYieldTest : public QObject {
    Q_OBJECT
private slots:
    void runsPendingEventsAndReturns_data();
    void runsPendingEventsAndReturns();
};

void PlaybackYieldTest::runsPendingEventsAndReturns_data() {
    QTest::addColumn<std::uint32_t>("dueIn");
    QTest::newRow("due in an hour") << 3600000u;
    QTest::newRow("due in 2 ms") << 2u;
    QTest::newRow("already due") << 0u;
}

void PlaybackYieldTest::runsPendingEventsAndReturns() {
    QFETCH(std::uint32_t, dueIn);
    test::TestClock ticks(5000);
    EventLoopYield yield(ticks);
    bool pendingRan = false;
    bool laterRan = false;
    QMetaObject::invokeMethod(
        this, [&] { pendingRan = true; }, Qt::QueuedConnection);
    // An event that comes only later must wait for the next call.
    QTimer later;
    later.setSingleShot(true);
    connect(&later, &QTimer::timeout, [&] { laterRan = true; });
    later.start(2000);

    yield.yieldUntil(5000 + dueIn);
    QVERIFY(pendingRan);
    QVERIFY(!laterRan);
}

QTEST_MAIN(PlaybackYieldTest)
#include "test_playback_yield.moc"
