// The mapper against a real JACK server (dummy driver) and a real MIDI monitor.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <utility>

#include <pthread.h>
#include <unistd.h>

#include "midi/midi_output.h"
#include "platform/midi/alsa/alsa_routes.h"
#include "platform/midi/fluidsynth/fluidsynth_backend.h"
#include "platform/midi/fluidsynth/soundfont_locator.h"
#include "platform/midi/jack/jack_destination.h"
#include "platform/midi/jack/jack_midi_backend.h"
#include "platform/midi/jack/jack_routes.h"
#include "platform/midi/jack_environment.h"
#include "platform/midi/system_midi.h"
#include "platform/midi/system_midi_provider.h"
#include "platform/midi/winmm.h"
#include "tests/support/capture_midi.h"
#include "tests/support/first_readable_file.h"
#include "tests/support/jack_test_peers.h"
#include "tests/support/midi_offers.h"
#include "tests/support/system_app.h"

using namespace tonkelin;
using tonkelin::test::JackGraph;
using tonkelin::test::JackMidiMonitor;
using tonkelin::test::JackTestServer;

namespace {

const QString kMonitorClient = QStringLiteral("midi-monitor");
// JACK writes a port as client:port, so this is the port "Tonkelin" of the client "Tonkelin".
const QString kOurPort = QStringLiteral("Tonkelin:Tonkelin");
// Program 0 on the first channel, then note 60 (3c in hex) on with velocity 127 (7f) and off
// again.
const QStringList kStartupAndMiddleC = {"c0 00", "90 3c 7f", "80 3c 00"};

// Every client that comes to or leaves the server, "+name" or "-name" in order, as a client of
// the test's own hears of them.
class ClientComings {
public:
    ClientComings() {
        jack_status_t status{};
        m_client = jack_client_open("tonkelin-test-clients", JackNoStartServer, &status);
        if (m_client == nullptr) return;
        jack_set_client_registration_callback(m_client, heard, this);
        if (jack_activate(m_client) != 0) {
            jack_client_close(m_client);
            m_client = nullptr;
        }
    }
    ~ClientComings() {
        if (m_client != nullptr) jack_client_close(m_client);
    }
    bool isOpen() const { return m_client != nullptr; }
    QStringList take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_heard, {});
    }

private:
    static void heard(const char* name, int registered, void* self) {
        auto* comings = static_cast<ClientComings*>(self);
        std::lock_guard lock(comings->m_mutex);
        comings->m_heard << QLatin1String(registered ? "+" : "-") + QString::fromUtf8(name);
    }
    jack_client_t* m_client = nullptr;
    std::mutex m_mutex;
    QStringList m_heard;
};

// The tests take an empty result to mean that no SoundFont is installed and skip, or leave out,
// their synthesizer part.
std::string systemSoundFont() {
    return firstReadableFile(soundFontCandidates(FluidSynthEngine::configuredSoundFont()),
                             FluidSynthEngine::isSoundFont);
}

}  // namespace

class TestJackMidi : public QObject {
    Q_OBJECT

private:
    // The machine's own ALSA synth would come before any JACK port.
    bool alsaDestinationPresent() {
        const std::vector<MidiRoute> plan =
            planMidiRoutes(lookAtMidiSystem(systemMidiDestinations()));
        return !plan.empty() && plan.front().destination == kAlsaDestinationName;
    }

    // Declared before the monitor, so that it is destroyed after it: the client leaves while its
    // server is still there, as in cleanup().
    std::unique_ptr<JackTestServer> m_server;
    std::unique_ptr<JackMidiMonitor> m_monitor;

private slots:
    // A skip here skips every test of the class, so the tests themselves need not ask for the
    // tools again.
    void initTestCase() {
        if (!JackTestServer::installed()) QSKIP("jackd is not installed");
        if (!JackMidiMonitor::installed()) QSKIP("jack_midi_dump is not installed");
        // libjack's messages about servers that are not (yet) there go to the log, too.
        prepareJackLibrary();
    }

    void init() {
        // These bring their own server, or none.
        const QByteArray own = QTest::currentTestFunction();
        if (own == "serverNameTooLongForLibjackMeansNoServer" ||
            own == "jackMessageSurvivesItsThreadBeingCancelled") {
            return;
        }
        // This one ends by asking whether a server still runs under its server's name: none
        // but this test may take that name (the pool's names are free to any test or
        // benchmark on the machine once their server has stopped).
        m_server = own == "serverGoingAwayNeverBlocksSendingOrClosing"
                       ? std::make_unique<JackTestServer>(QStringLiteral("tonkelin-test-stopped"))
                       : std::make_unique<JackTestServer>();
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        // These bring their own peers, or none.
        const QByteArray test = QTest::currentTestFunction();
        if (test == "builtInSynthWhenNoMidiInput" || test == "builtInSynthPlaysIntoJack" ||
            test == "builtInSynthSoundsWithinASecondOfStartUp" ||
            test == "allNotesOffArrivesWholeAndInOrder") {
            return;
        }
        m_monitor = std::make_unique<JackMidiMonitor>();
        QVERIFY2(m_monitor->start(kMonitorClient, &error), qPrintable(error));
    }

    void cleanup() {
        // The monitor goes first, while the server it is a client of still answers.
        m_monitor.reset();
        m_server.reset();
    }

    void mapperSendsToTheForeignMidiInput() {
        if (alsaDestinationPresent()) QSKIP("this machine has an ALSA synth, which comes first");
        TONKELIN_JACK_VERIFY(*m_server, [&] {
            SystemMidiProvider provider;
            std::unique_ptr<MidiBackend> backend = provider.openBackend();
            if (!backend) return QStringLiteral("no destination opens");
            const QString described = QString::fromStdString(backend->describe());
            if (described != QStringLiteral("JACK MIDI port midi-monitor:input")) {
                return QStringLiteral("opened ") + described;
            }
            JackGraph graph;
            return test::mismatch(graph.connections(kOurPort), QStringList{m_monitor->port()});
        });
    }

    void startupProgramChangeAndNoteArriveInOrder() {
        if (alsaDestinationPresent()) QSKIP("this machine has an ALSA synth, which comes first");
        TONKELIN_JACK_VERIFY(*m_server, [&] {
            m_monitor->clear();
            SystemMidiProvider provider;
            Winmm winmm(provider);
            MidiOutput output(winmm);
            winmm.midiOutGetNumDevs();
            output.OpenMidiOutput();
            winmm.begin();
            output.ProgramChange(0);
            output.NoteOn(60);
            output.NoteOff(60);
            output.CloseMidiOutput();
            m_server->sent();
            return test::mismatch(m_monitor->waitForMessages(3), kStartupAndMiddleC);
        });
    }

    // The same three messages as in the test before, now caused by the window itself: the program
    // change by its start, the note by a key press and release.
    void programStartAndKeyZArriveInOrder() {
        if (alsaDestinationPresent()) QSKIP("this machine has an ALSA synth, which comes first");
        TONKELIN_JACK_VERIFY(*m_server, [&] {
            m_monitor->clear();
            test::SystemApp app;
            if (!QTest::qWaitForWindowExposed(&app.form())) return QStringLiteral("no window");
            QWidget* focused = QApplication::focusWidget();
            // Key events go to the widget with the focus, so the start must have put it on the
            // first key for Z to be played there.
            if (focused != static_cast<QWidget*>(app.form().Command1(0)))
                return QStringLiteral("focus not on key 0");
            QTest::keyClick(focused, Qt::Key_Z);
            // Closing comes before the wait for messages, so the end of the program must not cut
            // off the note-off.
            app.form().close();
            m_server->sent();
            return test::mismatch(m_monitor->waitForMessages(3), kStartupAndMiddleC);
        });
    }

    void allNotesOffArrivesWholeAndInOrder() {
        if (alsaDestinationPresent()) QSKIP("this machine has an ALSA synth, which comes first");
        QStringList expected;
        for (int note = 0; note < 128; ++note) {
            expected << QStringLiteral("80 %1 00").arg(note, 2, 16, QLatin1Char('0'));
        }
        TONKELIN_JACK_VERIFY(*m_server, [&] {
            // All 128 arrive in one cycle, more than jack_midi_dump keeps: a receiver of our own.
            JackGraph receiver;
            if (!receiver.openMidiInput()) return QStringLiteral("no receiver");
            SystemMidiProvider provider;
            Winmm winmm(provider);
            MidiOutput output(winmm);
            output.OpenMidiOutput();
            winmm.begin();
            output.AllNotesOff();
            output.CloseMidiOutput();
            m_server->sent();
            return test::mismatch(receiver.waitForMidi(128), expected);
        });
    }

    // The destination's port goes away while the server stays: the port is gone for good, and
    // the mapper looks for another. Other ports coming and going change nothing.
    void destinationPortGoingAwayIsGone() {
        // Lives outside the scenario, which only opens it: the steps below need the same backend
        // as ports come and go.
        std::unique_ptr<JackMidiBackend> backend;
        TONKELIN_JACK_VERIFY(*m_server, [&] {
            backend = JackMidiBackend::open(m_monitor->port().toStdString());
            return backend ? QString() : QStringLiteral("does not open");
        });
        JackMidiMonitor other;
        QString error;
        QVERIFY2(other.start(QStringLiteral("other-monitor"), &error), qPrintable(error));
        other.stop();
        JackGraph graph;
        // Waits until the other client's ports have really left the graph. Asked earlier, isGone()
        // could be false merely because nothing had happened yet.
        QTRY_VERIFY_WITH_TIMEOUT(graph.ports("^other-monitor:", nullptr, 0).isEmpty(), 10000);
        QVERIFY(!backend->isGone());
        m_monitor->stop();
        // The news of the lost port comes from the server in its own time, so it is polled for and
        // not expected as soon as stop() returns.
        QTRY_VERIFY_WITH_TIMEOUT(backend->isGone(), 10000);
    }

    // Opening a port by a name that no longer exists must fail with null and must not leave a
    // client of ours behind on the server.
    void vanishedPortIsNotOpened() {
        m_monitor->stop();
        JackGraph graph;
        QVERIFY(!graph.waitForPort(m_monitor->port(), 0));
        QVERIFY(!JackMidiBackend::open(m_monitor->port().toStdString()));
        // Nothing of ours is left on the server.
        QCOMPARE(graph.ports("^Tonkelin:", nullptr, 0), QStringList());
    }

    void vanishedPortFallsThroughToTheNextDestination() {
        const std::string monitorPort = m_monitor->port().toStdString();
        m_monitor->stop();
        JackServerLook stale;
        stale.running = true;
        stale.midiInputs = {{monitorPort, false, {}}};
        // The look of before the port went, and the real open.
        MidiDestination jack = jackDestination();
        jack.look = [&] { return jackOffer(stale); };
        SystemMidiProvider provider({jack});
        QCOMPARE(provider.deviceCount(), 1u);
        QVERIFY(!provider.openBackend());
    }

    void lostPortAwaitedWithOneClient_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("the port back on the same server") << "";
        QTest::newRow("the server started again, then the port") << "restart";
        QTest::newRow("the server stops answering for a while") << "freeze";
    }

    // The JACK port in use goes away and a stand-in takes over. While the mapper waits for the
    // port's return, no client of ours comes to or leaves the server (one would each second
    // if every look opened a client of its own), and a server that stops answering keeps no
    // message from the stand-in; once the port is back, on the same server or on one started
    // again under its name, the mapper sends to it again.
    void lostPortAwaitedWithOneClient() {
        QFETCH(QString, meanwhile);
        if (alsaDestinationPresent()) QSKIP("this machine has an ALSA synth, which comes first");
        MidiCapture standIn;
        MidiDestination jack = jackDestination();
        MidiDestination other{
            .name = "stand-in",
            .look = [] { return test::offerOf({"stand-in"}); },
            .open = [&standIn](const MidiRoute&) { return standIn.openBackend(); }};
        SystemMidiProvider provider({jack, other});
        Winmm winmm(provider);
        MidiOutput output(winmm);
        winmm.midiOutGetNumDevs();
        output.OpenMidiOutput();
        winmm.begin();
        output.ProgramChange(0);
        const QStringList atStart = m_monitor->waitForMessages(1);
        if (atStart != QStringList{"c0 00"} && m_server->xruns() > 0)
            QSKIP("the program change at the start was lost in a cycle the server dropped");
        QCOMPARE(atStart, QStringList{"c0 00"});

        const QString monitorName = kMonitorClient;
        m_monitor->stop();
        // The port's client is closed before the server goes: libjack frees by itself what
        // is still open on a server that has gone once a client opens on a new one.
        QTRY_VERIFY_WITH_TIMEOUT(standIn.isOpen(), 15000);
        if (meanwhile == "restart") {
            const QString name = m_server->name();
            m_server->stop();
            m_server = std::make_unique<JackTestServer>(name);
            QString error;
            QVERIFY2(m_server->start(&error), qPrintable(error));
        }
        if (meanwhile == "freeze") {
            const pid_t server = test::runningServerPid(m_server->name());
            QVERIFY(server > 0);
            // Looks are under way on the client that waits by now.
            QTest::qWait(1500);
            ::kill(server, SIGSTOP);
            standIn.clear();
            QTest::qWait(1500);
            output.NoteOn(62);
            output.NoteOff(62);
            const bool passedOn = winmm.flush(std::chrono::milliseconds(10000));
            ::kill(server, SIGCONT);
            QVERIFY2(passedOn, "the mapper waits for the server");
            QCOMPARE(standIn.packed(),
                     (std::vector<std::uint32_t>{packNoteOn(62), packNoteOff(62)}));
        } else {
            ClientComings comings;
            QVERIFY(comings.isOpen());
            // Looks already under way when the stand-in opened are over.
            QTest::qWait(1500);
            comings.take();
            QTest::qWait(3500);
            QCOMPARE(comings.take(), QStringList());
        }

        const int xrunsBeforeReturn = m_server->xruns();
        m_monitor = std::make_unique<JackMidiMonitor>();
        QString error;
        QVERIFY2(m_monitor->start(monitorName, &error), qPrintable(error));
        // Taken back: the stand-in is let go, and the instrument in use comes first.
        QTRY_VERIFY_WITH_TIMEOUT(!standIn.isOpen(), 15000);
        const QStringList first = m_monitor->waitForMessages(1);
        // A server just woken, or on a busy machine, drops cycles, and the messages in them.
        if (first != QStringList{"c0 00"} && m_server->xruns() > xrunsBeforeReturn)
            QSKIP(qPrintable("lost in a cycle the server dropped: " + first.join(", ")));
        QCOMPARE(first, QStringList{"c0 00"});
        const int xrunsBefore = m_server->xruns();
        output.NoteOn(60);
        output.NoteOff(60);
        output.CloseMidiOutput();
        const QStringList received = m_monitor->waitForMessages(3);
        // A server that has just been woken drops cycles, and the messages in them.
        if (received != kStartupAndMiddleC && m_server->xruns() > xrunsBefore)
            QSKIP(qPrintable("lost in a cycle the server dropped: " + received.join(", ")));
        QCOMPARE(received, kStartupAndMiddleC);
    }

    void serverGoingAwayNeverBlocksSendingOrClosing_data() {
        QTest::addColumn<bool>("synth");
        QTest::newRow("JACK MIDI port") << false;
        QTest::newRow("built-in synthesizer on JACK audio") << true;
    }

    void serverGoingAwayNeverBlocksSendingOrClosing() {
        QFETCH(bool, synth);
        const std::string soundFont = systemSoundFont();
        if (synth && soundFont.empty()) QSKIP("no General MIDI SoundFont is installed");
        std::unique_ptr<MidiBackend> backend;
        TONKELIN_JACK_VERIFY(*m_server, [&] {
            if (synth) {
                backend = FluidSynthBackend::open(soundFont, {kJackAudioWay});
            } else {
                backend = JackMidiBackend::open(m_monitor->port().toStdString());
            }
            return backend ? QString() : QStringLiteral("does not open");
        });
        if (!synth) {
            QCOMPARE(QString::fromStdString(backend->describe()),
                     QStringLiteral("JACK MIDI port midi-monitor:input"));
        }
        backend->sendShortMessage(packNoteOn(60));
        m_monitor->stop();
        m_server->stop();
        // Far more than a queue holds: with no process cycles left, a send that waited for
        // room would never return.
        for (int i = 0; i < 20000; ++i) {
            backend->sendShortMessage(packNoteOn(60));
            backend->sendShortMessage(packNoteOff(60));
        }
        backend.reset();
        QCOMPARE(lookAtMidiSystem(systemMidiDestinations()).running(MidiServer::Jack), false);
    }

    void builtInSynthWhenNoMidiInput() {
        if (alsaDestinationPresent()) QSKIP("this machine has an ALSA synth, which comes first");
        const std::string soundFont = systemSoundFont();
        if (soundFont.empty()) QSKIP("no General MIDI SoundFont is installed");
        const MidiSystem system = lookAtMidiSystem(systemMidiDestinations());
        QCOMPARE(system.running(MidiServer::Jack), true);
        QCOMPARE(usableOutputCount(system), 1u);
        TONKELIN_JACK_VERIFY(*m_server, [&] {
            SystemMidiProvider provider;
            std::unique_ptr<MidiBackend> backend = provider.openBackend();
            if (!backend) return QStringLiteral("no destination opens");
            const QString described = QString::fromStdString(backend->describe());
            if (described.startsWith(QString::fromStdString("FluidSynth (" + soundFont + ") via ")))
                return QString();
            return QStringLiteral("opened ") + described;
        });
    }

    void builtInSynthPlaysIntoJack() {
        const std::string soundFont = systemSoundFont();
        if (soundFont.empty()) QSKIP("no General MIDI SoundFont is installed");
        TONKELIN_JACK_VERIFY(*m_server, [&]() -> QString {
            std::unique_ptr<FluidSynthBackend> synth =
                FluidSynthBackend::open(soundFont, {kJackAudioWay});
            if (!synth) return QStringLiteral("does not open");
            JackGraph graph;
            const QString left = test::mismatch(graph.connections("Tonkelin:left"),
                                                QStringList{"system:playback_1"});
            const QString right = test::mismatch(graph.connections("Tonkelin:right"),
                                                 QStringList{"system:playback_2"});
            if (!left.isEmpty() || !right.isEmpty()) return left + right;

            if (!graph.listenTo("Tonkelin:left")) return QStringLiteral("cannot listen");
            QTest::qWait(200);
            // FluidSynth's effects may leave a trace far below hearing (-150 dBFS).
            if (const float peak = graph.takePeak(); peak > 1e-5f) {
                return QStringLiteral("sound before any note: %1").arg(peak);
            }
            m_server->sending();
            synth->sendShortMessage(packNoteOn(60));
            QTest::qWait(300);
            m_server->sent();
            const float peak = graph.takePeak();
            // Well above silence with every General MIDI SoundFont Debian ships (TimGM6mb is
            // the quietest, at about 0.04).
            if (peak > 0.01f) return QString();
            return QStringLiteral("peak %1 after a note").arg(peak);
        });
    }

    // As at start-up: the look at the system, the open and the program change at once;
    // FluidSynth is loaded and started behind them, and a key played as soon as its audio is
    // there is heard within a second of the open. (A key played earlier would come out too
    // late, and is dropped.)
    void builtInSynthSoundsWithinASecondOfStartUp() {
        if (alsaDestinationPresent()) QSKIP("this machine has an ALSA synth, which comes first");
        if (systemSoundFont().empty()) QSKIP("no General MIDI SoundFont is installed");
        TONKELIN_JACK_VERIFY(*m_server, [&]() -> QString {
            QElapsedTimer sinceOpen;
            SystemMidiProvider provider;
            Winmm winmm(provider);
            MidiOutput output(winmm);
            sinceOpen.start();
            winmm.midiOutGetNumDevs();
            output.OpenMidiOutput();
            output.ProgramChange(0);
            m_server->sending();
            // Start-up done, the window drawn: the mapper begins.
            winmm.begin();
            JackGraph graph;
            if (!graph.waitForPort(QStringLiteral("Tonkelin:left"), 1000)) {
                return QStringLiteral("no synthesizer port after %1 ms").arg(sinceOpen.elapsed());
            }
            if (!graph.listenTo(QStringLiteral("Tonkelin:left"))) {
                return QStringLiteral("cannot listen");
            }
            output.NoteOn(60);
            // The piano sounds on while the key is held: listening late still hears it.
            float peak = 0;
            while (peak <= 0.01f && sinceOpen.elapsed() < 1000) {
                QTest::qWait(20);
                peak = std::max(peak, graph.takePeak());
            }
            m_server->sent();
            const qint64 heardAfter = sinceOpen.elapsed();
            output.NoteOff(60);
            output.CloseMidiOutput();
            if (peak <= 0.01f)
                return QStringLiteral("peak %1 after %2 ms").arg(peak).arg(heardAfter);
            qInfo("heard %lld ms after the open", heardAfter);
            return QString();
        });
    }

    void serverNameTooLongForLibjackMeansNoServer_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("serverRuns");
        // The terminating null counts in jack_client_name_size().
        const int longest = jack_client_name_size() - 1;
        // A size of 64, for example, would make this row 63 characters long and the next one 64.
        QTest::newRow("the longest name libjack takes, server running") << longest << true;
        QTest::newRow("one character more") << longest + 1 << false;
        QTest::newRow("far longer") << 300 << false;
    }

    void serverNameTooLongForLibjackMeansNoServer() {
        QFETCH(int, length);
        QFETCH(bool, serverRuns);
        QString name = QStringLiteral("tonkelin-test-%1-").arg(QCoreApplication::applicationPid());
        name = name.leftJustified(length, QLatin1Char('x'));
        // Only a name that libjack takes can be given to a server.
        if (serverRuns) {
            m_server = std::make_unique<JackTestServer>(name);
            QString error;
            QVERIFY2(m_server->start(&error), qPrintable(error));
        }
        qputenv("JACK_DEFAULT_SERVER", name.toUtf8());

        const MidiSystem system = lookAtMidiSystem(systemMidiDestinations());
        QCOMPARE(system.running(MidiServer::Jack), serverRuns);
        if (serverRuns) return;
        const auto jack = std::find_if(
            system.looks.begin(), system.looks.end(),
            [](const MidiSystem::Look& look) { return look.destination == kJackDestinationName; });
        QVERIFY(jack != system.looks.end());
        QCOMPARE(jack->offer.outputs, 0u);
        for (const MidiRoute& route : planMidiRoutes(system)) {
            QVERIFY(route.destination != kJackDestinationName);
            for (const FluidSynthAudioWay& way : fluidSynthAudioWays(route)) {
                QVERIFY(way.audio != FluidSynthAudio::Jack);
            }
        }
        QVERIFY(!JackMidiBackend::open("system:midi_playback_1"));
        const std::string soundFont = systemSoundFont();
        if (!soundFont.empty()) QVERIFY(!FluidSynthBackend::open(soundFont, {kJackAudioWay}));
    }

    void jackMessageSurvivesItsThreadBeingCancelled() {
        // As libjack ends its notification thread: cancelled while it reports, with the
        // developers' log on and a log handler that writes (a cancellation point).
        QLoggingCategory::setFilterRules(QStringLiteral("tonkelin.debug=true"));
        // Static, so that the handler can use it without a capture: only a lambda that captures
        // nothing converts to the function pointer Qt takes.
        static std::atomic<int> logged{0};
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {
                logged.fetch_add(1);
                ::usleep(100);
            });
        pthread_t reporter;
        QCOMPARE(pthread_create(
                     &reporter, nullptr,
                     [](void*) -> void* {
                         // Reports without end through the two function pointers that libjack
                         // itself calls for its messages. The thread is left only by being
                         // cancelled.
                         for (;;) {
                             jack_error_callback("Cannot read socket");
                             jack_info_callback("closing");
                             pthread_testcancel();
                         }
                     },
                     nullptr),
                 0);
        // Past 100 messages the thread is well into its loop, so the cancel arrives in the midst
        // of reporting. With glibc a cancel unwinds the stack, and a function on the way that lets
        // nothing through would end the whole process.
        QTRY_VERIFY_WITH_TIMEOUT(logged.load() > 100, 30000);
        pthread_cancel(reporter);
        void* result = nullptr;
        // Joined before the old handler returns, so no message of this thread can reach it.
        pthread_join(reporter, &result);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QStringLiteral("tonkelin.debug=false"));
        // Shows that the thread ended by the cancel. Compared last, as a failure here leaves the
        // function and would skip the restoring above.
        QCOMPARE(result, PTHREAD_CANCELED);
    }

    void noServerIsEverStarted() {
        m_monitor.reset();
        m_server.reset();
        // libjack starts the server of ~/.jackdrc for a client that does not forbid it; give it
        // one that would start, so that a client which fails to forbid it shows.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QFile jackdrc(home.filePath(".jackdrc"));
        QVERIFY(jackdrc.open(QIODevice::WriteOnly));
        jackdrc.write("/usr/bin/jackd -T --no-realtime -d dummy\n");
        jackdrc.close();
        const QByteArray realHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("JACK_DEFAULT_SERVER",
                "tonkelin-test-none-" + QByteArray::number(QCoreApplication::applicationPid()));

        const bool lookedRunning =
            lookAtMidiSystem(systemMidiDestinations()).running(MidiServer::Jack);
        const std::string soundFont = systemSoundFont();
        const bool synthOnJack =
            !soundFont.empty() && FluidSynthBackend::open(soundFont, {kJackAudioWay}) != nullptr;
        const bool portOnJack = JackMidiBackend::open("system:midi_playback_1") != nullptr;
        const bool serverAppeared = JackGraph().isOpen();
        qputenv("HOME", realHome);

        QCOMPARE(lookedRunning, false);
        QCOMPARE(synthOnJack, false);
        QCOMPARE(portOnJack, false);
        QCOMPARE(serverAppeared, false);
    }
};

// A full QApplication, unlike in the tests without a window: programStartAndKeyZArriveInOrder
// shows the real form.
QTEST_MAIN(TestJackMidi)
#include "test_jack_midi.moc"
