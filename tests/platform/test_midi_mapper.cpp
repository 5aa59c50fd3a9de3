// The mapper in front of a destination that takes its time to open (a synthesizer loading
// its SoundFont and starting audio, a JACK port waiting for its connection): the program
// neither waits for it nor loses or reorders a message.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "app/app.h"
#include "platform/bounded_call.h"
#include "platform/midi/mapper_thread.h"
#include "platform/midi/system_midi_provider.h"
#include "platform/midi/winmm.h"
#include "recorder/take.h"
#include "tests/support/midi_offers.h"
#include "tests/support/test_app.h"
#include "tests/support/test_clock.h"

using namespace tonkelin;

namespace {
using Messages = std::vector<std::uint32_t>;
}  // namespace
Q_DECLARE_METATYPE(Messages)

namespace {

// Opens only when the test says so; keeps what arrives, on whichever thread it arrives.
class SlowDestination final : public MidiBackendProvider {
public:
    unsigned deviceCount() override { return 1; }
    std::unique_ptr<MidiBackend> openBackend() override {
        if (onOpening) onOpening();
        std::unique_lock lock(m_mutex);
        m_opening = true;
        if (!m_mayOpen.wait_for(lock, std::chrono::seconds(30), [&] { return m_open; }))
            return nullptr;
        return std::make_unique<Port>(*this);
    }

    void letOpen() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_mayOpen.notify_all();
    }
    bool opening() {
        std::lock_guard lock(m_mutex);
        return m_opening;
    }
    std::vector<std::uint32_t> received() {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    bool closed() {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }

    // Called on the mapper's thread as the opening begins; set it before.
    std::function<void()> onOpening;

private:
    class Port final : public MidiBackend {
    public:
        explicit Port(SlowDestination& owner) : m_owner(owner) {}
        ~Port() override {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_closed = true;
        }
        void sendShortMessage(std::uint32_t packed) override {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_received.push_back(packed);
        }
        std::string describe() const override { return "slow"; }

    private:
        SlowDestination& m_owner;
    };

    std::mutex m_mutex;
    std::condition_variable m_mayOpen;
    bool m_opening = false;
    bool m_open = false;
    bool m_closed = false;
    std::vector<std::uint32_t> m_received;
};

// The mapper opened on a destination that has not opened yet.
// `begin`: told to begin at once, as the program does once its window has been drawn.
struct MapperOnSlowDestination {
    explicit MapperOnSlowDestination(bool begin = true) {
        opened = winmm.midiOutOpen(&handle, MIDI_MAPPER, 0, 0, CALLBACK_NULL);
        if (begin) winmm.begin();
    }
    SlowDestination destination;
    Winmm winmm{destination};
    HMIDIOUT handle = 0;
    MMRESULT opened;
};

// A system whose one destination goes away and comes back, as a sound server that restarts:
// the mapper looks at it through the system provider, on its own thread.
class RestartingSystem {
public:
    struct Destination {
        std::vector<std::uint32_t> received;
        bool gone = false;
        bool closed = false;
    };

    // The server stops: the open destination has gone, and none opens until it is back.
    void stop() {
        std::lock_guard lock(m_mutex);
        m_up = false;
        if (!m_destinations.empty()) m_destinations.back()->gone = true;
    }
    void restart() {
        std::lock_guard lock(m_mutex);
        m_up = true;
    }
    int looks() {
        std::lock_guard lock(m_mutex);
        return m_looks;
    }
    std::size_t opened() {
        std::lock_guard lock(m_mutex);
        return m_destinations.size();
    }
    // What the n-th destination opened has received, and whether it is closed.
    std::vector<std::uint32_t> received(std::size_t n) {
        std::lock_guard lock(m_mutex);
        return m_destinations.at(n)->received;
    }
    bool closed(std::size_t n) {
        std::lock_guard lock(m_mutex);
        return m_destinations.at(n)->closed;
    }

private:
    class Port final : public MidiBackend {
    public:
        Port(RestartingSystem& system, std::shared_ptr<Destination> destination)
            : m_system(system), m_destination(std::move(destination)) {}
        ~Port() override {
            std::lock_guard lock(m_system.m_mutex);
            m_destination->closed = true;
        }
        void sendShortMessage(std::uint32_t packed) override {
            std::lock_guard lock(m_system.m_mutex);
            m_destination->received.push_back(packed);
        }
        std::string describe() const override { return "restarting"; }
        bool isGone() const override {
            std::lock_guard lock(m_system.m_mutex);
            return m_destination->gone;
        }

    private:
        RestartingSystem& m_system;
        std::shared_ptr<Destination> m_destination;
    };

    MidiOffer look() {
        std::lock_guard lock(m_mutex);
        ++m_looks;
        return test::offerOf({"synth:input"});
    }
    std::unique_ptr<MidiBackend> open() {
        std::lock_guard lock(m_mutex);
        if (!m_up) return nullptr;
        m_destinations.push_back(std::make_shared<Destination>());
        return std::make_unique<Port>(*this, m_destinations.back());
    }

    std::mutex m_mutex;
    bool m_up = true;
    int m_looks = 0;
    std::vector<std::shared_ptr<Destination>> m_destinations;

public:
    // Made last and so destroyed first: it looks at the system from its construction on, on a
    // thread of its own, and that look needs everything above.
    SystemMidiProvider provider{{{
        .name = "restarting",
        .look = [this] { return look(); },
        .open = [this](const MidiRoute&) { return open(); },
    }}};
};

constexpr std::uint32_t kProgram5 = 0x05C0u;

// A clock that stands still until the test moves it.
std::atomic<qint64> g_testClockMs{0};
MapperThread::Clock::time_point testClock() {
    return MapperThread::Clock::time_point(std::chrono::milliseconds(g_testClockMs.load()));
}

// Runs `seen` on the first event of `type` that `watched` receives, before it is handled.
class EventSeen final : public QObject {
public:
    EventSeen(QObject& watched, QEvent::Type type, std::function<void()> seen)
        : m_type(type), m_seen(std::move(seen)) {
        watched.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type && m_seen) std::exchange(m_seen, nullptr)();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

}  // namespace

class TestMidiMapper : public QObject {
    Q_OBJECT

private slots:
    // Start-up opens, sends the program change and shows the window without waiting. Keys
    // played at once, while the destination takes longer than kLateLimit to open, would come
    // out late and all at once: the instrument arrives and the notes do not, nor their
    // releases, nor the release the close sends for the key still held.
    void startUpNeverWaitsAndNotesTooLateAreDropped() {
        SlowDestination destination;
        test::TestClock clock{0};
        test::FakeWindowPlacement placement;
        App app(Environment{destination, clock, placement});
        app.Form_Load();
        QVERIFY(app.form().isVisible());
        QApplication::setActiveWindow(&app.form());
        QTest::keyPress(app.form().Command1(0), Qt::Key_Z);
        QTest::keyPress(app.form().Command1(0), Qt::Key_X);
        QTest::keyRelease(app.form().Command1(0), Qt::Key_X);
        QTRY_VERIFY_WITH_TIMEOUT(destination.opening(), 10000);
        QCOMPARE(destination.received(), std::vector<std::uint32_t>{});
        // The close comes while the destination is still opening, and waits for it.
        std::thread opener([&] {
            std::this_thread::sleep_for(3 * MapperThread::kLateLimit);
            destination.letOpen();
        });
        app.form().close();
        opener.join();
        QVERIFY(destination.closed());
        QCOMPARE(destination.received(), std::vector<std::uint32_t>{0xC0u});
    }

    void lateNotesAreDroppedWithTheirReleases_data() {
        QTest::addColumn<Messages>("early");  // posted at 0 ms
        QTest::addColumn<qint64>("openedAtMs");
        QTest::addColumn<Messages>("atOpen");  // posted as it opens
        QTest::addColumn<Messages>("expected");

        const std::uint32_t on60 = test::on(60), off60 = test::off(60), on62 = test::on(62);
        const std::uint32_t off62 = test::off(62), silent60 = 0x003C90u;  // velocity 0
        const qint64 limit = MapperThread::kLateLimit.count();
        QTest::newRow("just in time: all in order")
            << Messages{kProgram5, on60, off60, on62} << limit << Messages{off62}
            << Messages{kProgram5, on60, off60, on62, off62};
        QTest::newRow("late: the instrument only")
            << Messages{kProgram5, on60, off60, on62} << limit + 1 << Messages{off62}
            << Messages{kProgram5};
        QTest::newRow("late, then played on time")
            << Messages{kProgram5, on60, off60} << limit + 1 << Messages{on60, off60}
            << Messages{kProgram5, on60, off60};
        QTest::newRow("late, still held when played again")
            << Messages{on60} << limit + 1 << Messages{on60, off60} << Messages{on60, off60};
        QTest::newRow("a release by velocity 0 goes with its note")
            << Messages{on60, silent60, on62} << limit + 1 << Messages{off62} << Messages{};
        QTest::newRow("other channels and other messages pass")
            << Messages{0x05C1u, 0x7F07B0u, 0x7F3C91u, 0x003C81u, 0x4020E0u} << limit + 1
            << Messages{} << Messages{0x05C1u, 0x7F07B0u, 0x4020E0u};
    }

    // What the queue holds when it is passed on more than kLateLimit after it was posted
    // (the destination still opening here): note-ons and the releases that belong to them are
    // dropped, everything else is sent; the clock is the test's.
    void lateNotesAreDroppedWithTheirReleases() {
        QFETCH(Messages, early);
        QFETCH(qint64, openedAtMs);
        QFETCH(Messages, atOpen);
        QFETCH(Messages, expected);
        g_testClockMs = 0;
        SlowDestination destination;
        MapperThread mapper(destination, std::nullopt, &testClock);
        mapper.begin();
        for (std::uint32_t message : early) QVERIFY(mapper.post(message));
        g_testClockMs = openedAtMs;
        for (std::uint32_t message : atOpen) QVERIFY(mapper.post(message));
        destination.letOpen();
        QVERIFY(mapper.flush(test::kFlushLimit));
        mapper.close();
        QCOMPARE(destination.received(), expected);
    }

    // The mapper looks at the system and opens its destination once the window has been drawn,
    // not while the window is built and shown, however long its thread is busy: what it sent
    // meanwhile waits in the queue. No time limit here: only the window's start can begin it.
    void theDestinationOpensOnceTheWindowHasBeenDrawn() {
        SlowDestination destination;
        test::TestClock clock{0};
        test::FakeWindowPlacement placement;
        App app(Environment{destination, clock, placement, nullptr, {}, std::nullopt});
        std::atomic<bool> painted = false;
        std::atomic<bool> paintedWhenOpening = false;
        destination.onOpening = [&] { paintedWhenOpening = painted.load(); };
        EventSeen firstPaint(app.form(), QEvent::Paint, [&] { painted = true; });
        app.Form_Load();
        // The window's thread still busy, far longer than the opening needs.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QVERIFY(!destination.opening());
        QTRY_VERIFY_WITH_TIMEOUT(destination.opening(), 10000);
        QVERIFY(paintedWhenOpening);
        destination.letOpen();
        app.form().close();
        QCOMPARE(destination.received(), std::vector<std::uint32_t>{0xC0u});
    }

    // A window that is never drawn: the mapper begins by itself at the limit. Waiting for the
    // messages (a flush) does not begin it; only its begin or the limit does.
    void withoutTheWindowDrawnTheMapperBeginsAtTheLimit_data() {
        QTest::addColumn<bool>("flush");
        QTest::newRow("nobody waits") << false;
        QTest::newRow("a flush waits meanwhile") << true;
    }

    void withoutTheWindowDrawnTheMapperBeginsAtTheLimit() {
        QFETCH(bool, flush);
        QElapsedTimer sinceOpen;
        sinceOpen.start();
        MapperOnSlowDestination mapper(/*begin=*/false);
        QCOMPARE(mapper.opened, MMSYSERR_NOERROR);
        if (flush) {
            QCOMPARE(mapper.winmm.midiOutShortMsg(mapper.handle, test::on(60)), MMSYSERR_NOERROR);
            QVERIFY(!mapper.winmm.flush(std::chrono::milliseconds(200)));
        }
        while (!mapper.destination.opening() && sinceOpen.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const qint64 openedAfter = sinceOpen.elapsed();
        QVERIFY(mapper.destination.opening());
        QVERIFY2(openedAfter >= Winmm::kBeginLimit.count(),
                 qPrintable(QStringLiteral("opened after %1 ms").arg(openedAfter)));
        mapper.destination.letOpen();
    }

    // Closed before it was told to begin, the output opens no destination: nothing that was
    // queued ever sounded, and the close does not wait for a look at the system.
    void closedBeforeItBeganOpensNothing() {
        MapperOnSlowDestination mapper(/*begin=*/false);
        QCOMPARE(mapper.opened, MMSYSERR_NOERROR);
        QCOMPARE(mapper.winmm.midiOutShortMsg(mapper.handle, test::on(60)), MMSYSERR_NOERROR);
        QCOMPARE(mapper.winmm.midiOutClose(mapper.handle), MMSYSERR_NOERROR);
        QVERIFY(!mapper.destination.opening());
    }

    // A destination that is not ready yet takes no more than the queue holds; the rest is
    // dropped at once, never waited for, and what was taken arrives whole and in order.
    void aFullQueueDropsWithoutWaiting() {
        MapperOnSlowDestination mapper;
        QCOMPARE(mapper.opened, MMSYSERR_NOERROR);
        auto& [destination, winmm, handle, opened] = mapper;
        std::vector<std::uint32_t> expected;
        for (std::size_t i = 0; i < MapperThread::kQueueCapacity; ++i) {
            const auto program = static_cast<std::uint32_t>(i % 128);
            expected.push_back(0xC0u + 256u * program);
            QCOMPARE(winmm.midiOutShortMsg(handle, expected.back()), MMSYSERR_NOERROR);
        }
        for (int i = 0; i < 5; ++i)
            QCOMPARE(winmm.midiOutShortMsg(handle, test::on(60)), MIDIERR_NOTREADY);
        destination.letOpen();
        QCOMPARE(winmm.midiOutClose(handle), MMSYSERR_NOERROR);
        QCOMPARE(destination.received(), expected);
    }

    // A playback whose whole take falls due at once sends it without a pause, and the 128
    // note-offs of its end: the queue holds all of it, even while the thread does not get to
    // pass anything on (here: the destination still opening).
    void aWholeTakeDueAtOnceFitsTheQueue() {
        MapperOnSlowDestination mapper;
        QCOMPARE(mapper.opened, MMSYSERR_NOERROR);
        auto& [destination, winmm, handle, opened] = mapper;
        std::vector<std::uint32_t> expected;
        for (int line = 0; line < Take::kLimit; ++line) {
            const int note = 48 + line % 40;
            expected.push_back(line % 2 == 0 ? test::on(note) : test::off(note));
        }
        for (int note = 0; note < 128; ++note) expected.push_back(test::off(note));
        for (std::uint32_t message : expected)
            QCOMPARE(winmm.midiOutShortMsg(handle, message), MMSYSERR_NOERROR);
        destination.letOpen();
        QVERIFY(winmm.flush(test::kFlushLimit));
        QCOMPARE(destination.received(), expected);
    }

    // flush() waits until what was sent has arrived, and no longer than it is given: a
    // destination still opening holds it up until the limit, not for ever.
    void flushWaitsUntilTheMessagesHaveArrived() {
        SlowDestination destination;
        Winmm winmm(destination);
        QVERIFY(winmm.flush(std::chrono::milliseconds(0)));  // not open: nothing to wait for
        HMIDIOUT handle = 0;
        QCOMPARE(winmm.midiOutOpen(&handle, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        winmm.begin();
        // An instrument, which is passed on however late.
        QCOMPARE(winmm.midiOutShortMsg(handle, kProgram5), MMSYSERR_NOERROR);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!winmm.flush(std::chrono::milliseconds(100)));
        QVERIFY(timer.elapsed() >= 100);
        QCOMPARE(destination.received(), std::vector<std::uint32_t>{});
        destination.letOpen();
        QVERIFY(winmm.flush(test::kFlushLimit));
        QCOMPARE(destination.received(), std::vector<std::uint32_t>{kProgram5});
        QCOMPARE(winmm.midiOutShortMsg(handle, test::on(60)), MMSYSERR_NOERROR);
        QVERIFY(winmm.flush(test::kFlushLimit));
        QCOMPARE(destination.received(), (std::vector<std::uint32_t>{kProgram5, test::on(60)}));
    }

    void destinationComesBack_data() {
        QTest::addColumn<bool>("playedWhileGone");
        QTest::newRow("the loss seen as a key is played") << true;
        QTest::newRow("the loss seen while nothing is played") << false;
    }

    // The destination goes while a note sounds and comes back: the mapper looks again by
    // itself until it opens, sends it the instrument chosen before anything else, and neither
    // replays the old note nor sends its release; nothing is sent while it is gone.
    void destinationComesBack() {
        QFETCH(bool, playedWhileGone);
        RestartingSystem system;
        Winmm winmm(system.provider);
        HMIDIOUT handle = 0;
        QCOMPARE(winmm.midiOutOpen(&handle, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        winmm.begin();
        QCOMPARE(winmm.midiOutShortMsg(handle, kProgram5), MMSYSERR_NOERROR);
        QCOMPARE(winmm.midiOutShortMsg(handle, test::on(60)), MMSYSERR_NOERROR);
        QTRY_COMPARE_WITH_TIMEOUT(system.opened(), 1u, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(system.received(0).size(), 2u, 10000);

        system.stop();
        const int looksBefore = system.looks();
        if (playedWhileGone) {
            QCOMPARE(winmm.midiOutShortMsg(handle, test::on(62)), MMSYSERR_NOERROR);
            QCOMPARE(winmm.midiOutShortMsg(handle, test::off(62)), MMSYSERR_NOERROR);
        }
        // It looks again, and again, while there is nothing to open.
        QTRY_VERIFY_WITH_TIMEOUT(system.looks() >= looksBefore + 2, 20000);
        QVERIFY(system.closed(0));
        QCOMPARE(system.opened(), 1u);

        system.restart();
        QTRY_COMPARE_WITH_TIMEOUT(system.opened(), 2u, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(system.received(1), std::vector<std::uint32_t>{kProgram5}, 10000);
        QCOMPARE(winmm.midiOutShortMsg(handle, test::off(60)), MMSYSERR_NOERROR);
        QCOMPARE(winmm.midiOutShortMsg(handle, test::on(64)), MMSYSERR_NOERROR);
        QCOMPARE(winmm.midiOutClose(handle), MMSYSERR_NOERROR);
        QCOMPARE(system.received(0), (std::vector<std::uint32_t>{kProgram5, test::on(60)}));
        QCOMPARE(system.received(1),
                 (std::vector<std::uint32_t>{kProgram5, test::on(64), test::off(64)}));
        QVERIFY(system.closed(1));
    }

    // Nothing comes back: the mapper looks about once a second, never more often, sending
    // never fails or waits, and the close is as quick as ever.
    void nothingComesBack() {
        RestartingSystem system;
        Winmm winmm(system.provider);
        HMIDIOUT handle = 0;
        QCOMPARE(winmm.midiOutOpen(&handle, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        winmm.begin();
        QCOMPARE(winmm.midiOutShortMsg(handle, test::on(60)), MMSYSERR_NOERROR);
        QTRY_COMPARE_WITH_TIMEOUT(system.opened(), 1u, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(system.received(0).size(), 1u, 10000);
        system.stop();
        const int looksBefore = system.looks();
        QElapsedTimer sinceStop;
        sinceStop.start();
        int sent = 0;
        while (system.looks() < looksBefore + 4) {
            QCOMPARE(winmm.midiOutShortMsg(handle, test::on(62)), MMSYSERR_NOERROR);
            QCOMPARE(winmm.midiOutShortMsg(handle, test::off(62)), MMSYSERR_NOERROR);
            sent += 2;
            QTest::qWait(5);
        }
        // The first look at once, the three others a second apart each at least.
        const qint64 looking = sinceStop.elapsed();
        QVERIFY2(looking >= 3 * (MapperThread::kLookInterval.count() - 50),
                 qPrintable(QStringLiteral("4 looks in %1 ms").arg(looking)));
        QVERIFY(sent > 0);
        QElapsedTimer closing;
        closing.start();
        QCOMPARE(winmm.midiOutClose(handle), MMSYSERR_NOERROR);
        QVERIFY2(closing.elapsed() < 3000, qPrintable(QString::number(closing.elapsed())));
        QCOMPARE(system.opened(), 1u);
        QCOMPARE(system.received(0), std::vector<std::uint32_t>{test::on(60)});
    }

    // A destination that never opens does not hold up the close for long.
    void closeGivesUpOnADestinationThatNeverOpens() {
        // The mapper's thread is left waiting in it, so it lives on.
        auto destination = std::make_shared<SlowDestination>();
        keepForever(destination);
        Winmm winmm(*destination);
        HMIDIOUT handle = 0;
        QCOMPARE(winmm.midiOutOpen(&handle, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        winmm.begin();
        QCOMPARE(winmm.midiOutShortMsg(handle, test::on(60)), MMSYSERR_NOERROR);
        QTRY_VERIFY_WITH_TIMEOUT(destination->opening(), 10000);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(winmm.midiOutClose(handle), MMSYSERR_NOERROR);
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(winmm.midiOutShortMsg(handle, test::off(60)), MMSYSERR_INVALHANDLE);
    }
};

QTEST_MAIN(TestMidiMapper)
#include "test_midi_mapper.moc"
