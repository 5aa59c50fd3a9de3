// The mapper in front of a destination that takes its time to open (a synthesiser loading
// its SoundFont and starting audio, a JACK port waiting for its connection): the program
// neither waits for it nor loses or reorders a message.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/app.h"
#include "platform/bounded_call.h"
#include "platform/midi/mapper_thread.h"
#include "recorder/take.h"
#include "tests/support/test_app.h"

using namespace tonkelin;

namespace {

// Opens only when the test says so; keeps what arrives, on whichever thread it arrives.
class SlowDestination final : public MidiBackendProvider {
public:
    unsigned deviceCount() override { return 1; }
    std::unique_ptr<MidiBackend> openMapper() override {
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
struct MapperOnSlowDestination {
    MapperOnSlowDestination() {
        opened = winmm.midiOutOpen(&handle, MIDI_MAPPER, 0, 0, CALLBACK_NULL);
    }
    SlowDestination destination;
    Winmm winmm{destination};
    HMIDIOUT handle = 0;
    MMRESULT opened;
};

}  // namespace

class TestMidiMapper : public QObject {
    Q_OBJECT

private slots:
    // Start-up opens, sends the program change and shows the window without waiting; a key
    // played at once and the close that follows reach the destination in order once it is
    // ready, the close ending the note that is still held.
    void startUpNeverWaitsAndNothingIsLostOrReordered() {
        SlowDestination destination;
        ManualTickSource clock{0};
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
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            destination.letOpen();
        });
        app.form().close();
        opener.join();
        QVERIFY(destination.closed());
        QCOMPARE(destination.received(),
                 (std::vector<std::uint32_t>{0xC0u, test::on(60), test::on(62), test::off(62),
                                             test::off(60)}));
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
        QCOMPARE(winmm.midiOutShortMsg(handle, test::on(60)), MMSYSERR_NOERROR);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!winmm.flush(std::chrono::milliseconds(100)));
        QVERIFY(timer.elapsed() >= 100);
        QCOMPARE(destination.received(), std::vector<std::uint32_t>{});
        destination.letOpen();
        QVERIFY(winmm.flush(test::kFlushLimit));
        QCOMPARE(destination.received(), std::vector<std::uint32_t>{test::on(60)});
        QCOMPARE(winmm.midiOutShortMsg(handle, test::off(60)), MMSYSERR_NOERROR);
        QVERIFY(winmm.flush(test::kFlushLimit));
        QCOMPARE(destination.received(), (std::vector<std::uint32_t>{test::on(60), test::off(60)}));
    }

    // A destination that never opens does not hold up the close for long.
    void closeGivesUpOnADestinationThatNeverOpens() {
        // The mapper's thread is left waiting in it, so it lives on.
        auto destination = std::make_shared<SlowDestination>();
        keepForever(destination);
        Winmm winmm(*destination);
        HMIDIOUT handle = 0;
        QCOMPARE(winmm.midiOutOpen(&handle, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        QCOMPARE(winmm.midiOutShortMsg(handle, test::on(60)), MMSYSERR_NOERROR);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(winmm.midiOutClose(handle), MMSYSERR_NOERROR);
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(winmm.midiOutShortMsg(handle, test::off(60)), MMSYSERR_INVALHANDLE);
    }
};

QTEST_MAIN(TestMidiMapper)
#include "test_midi_mapper.moc"
