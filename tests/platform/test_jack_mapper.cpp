// The real program on a JACK server of the test's own (dummy driver) with a MIDI monitor, on
// an Xvfb of its own, played with real X events from xdotool: notes held when the program
// ends are ended at the port, and a JACK server that stops answering neither keeps the
// window from showing nor the program from ending.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>

#include "platform/midi/alsa/alsa_routes.h"
#include "platform/midi/fluidsynth/fluidsynth_routes.h"
#include "platform/midi/jack_environment.h"
#include "platform/midi/system_midi.h"
#include "tests/support/jack_test_peers.h"
#include "tests/support/xvfb_server.h"

using namespace tonkelin;
using tonkelin::test::JackGraph;
using tonkelin::test::JackMidiMonitor;
using tonkelin::test::JackTestServer;
using tonkelin::test::runningServerPid;
using tonkelin::test::XvfbServer;

namespace {

const QString kMonitorClient = QStringLiteral("midi-monitor");
// Command1(31), a G (note 79), in the window's coordinates.
const QStringList kKeyG = {QStringLiteral("430"), QStringLiteral("56")};
// The middle of the instrument list.
const QStringList kInstrumentList = {QStringLiteral("214"), QStringLiteral("82")};
const QString kOurPort = QStringLiteral("Tonkelin:Tonkelin");
const QString kLostToXrun = QStringLiteral("lost to an xrun");

// Counts the server's xruns: the dummy driver without realtime drops a cycle now and then,
// and a message with it, which tells a lost cycle from a lost message.
class XrunWatch {
public:
    XrunWatch() {
        jack_status_t status{};
        m_client = jack_client_open("tonkelin-test-xruns", JackNoStartServer, &status);
        if (m_client == nullptr) return;
        jack_set_xrun_callback(m_client, counted, &m_xruns);
        jack_activate(m_client);
    }
    ~XrunWatch() {
        if (m_client != nullptr) jack_client_close(m_client);
    }
    int count() const { return m_xruns.load(); }

private:
    static int counted(void* xruns) {
        static_cast<std::atomic<int>*>(xruns)->fetch_add(1);
        return 0;
    }
    jack_client_t* m_client = nullptr;
    std::atomic<int> m_xruns{0};
};

// Within a case: ends it with a description of what differs.
#define EXPECT(condition, what)                                                          \
    do {                                                                                 \
        if (!(condition)) return QStringLiteral("%1 (line %2)").arg(what).arg(__LINE__); \
    } while (false)

QString differs(const QStringList& actual, const QStringList& expected) {
    return QStringLiteral("received \"%1\", expected \"%2\"")
        .arg(actual.join(", "), expected.join(", "));
}

}  // namespace

class TestJackMapper : public QObject {
    Q_OBJECT

private:
    QProcessEnvironment childEnvironment() const;
    bool xdotool(const QStringList& args);
    // Starts the program and waits for its window; `shownAfterMs` is how long that took.
    bool startProgram(qint64* shownAfterMs = nullptr);
    void freezeServer(bool frozen);
    // Runs a case; one that failed while the server dropped a cycle runs again, twice at most.
    void runCase(const std::function<QString()>& scenario);
    QString notesHeldEnd(const QString& ending, int exitCode);
    QString stoppedAtStartUp();
    QString stoppedWhileRunning();
    // `synthFirst`: the monitor starts again only once the built-in synthesizer has taken
    // over on the new server.
    QString restartedUnderTheSameName(bool synthFirst);
    // Asked to end by SIGTERM, the program ends within three seconds, normally.
    QString endsAtOnce();
    bool startWindowManager();

    QString m_program;
    XvfbServer m_xvfb;
    QProcess m_tonkelin;
    QProcess m_openbox;
    QString m_window;
    pid_t m_serverPid = 0;
    std::unique_ptr<JackTestServer> m_server;
    std::unique_ptr<JackMidiMonitor> m_monitor;

private slots:
    void initTestCase() {
        m_program = qEnvironmentVariable("TONKELIN_PROGRAM");
        if (m_program.isEmpty()) QSKIP("TONKELIN_PROGRAM does not name the program");
        for (const char* tool : {"jackd", "jack_midi_dump", "Xvfb", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
        }
        prepareJackLibrary();
        const std::vector<MidiRoute> plan =
            planMidiRoutes(lookAtMidiSystem(systemMidiDestinations()));
        if (!plan.empty() && plan.front().destination == kAlsaDestinationName)
            QSKIP("this machine has an ALSA synth, which comes before any JACK port");
    }

    void init() {
        QVERIFY2(m_xvfb.start(300 + int(QCoreApplication::applicationPid() % 300)),
                 "Xvfb did not start");
        m_server = std::make_unique<JackTestServer>();
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        m_serverPid = runningServerPid(m_server->name());
        QVERIFY(m_serverPid > 0);
        m_monitor = std::make_unique<JackMidiMonitor>();
        QVERIFY2(m_monitor->start(kMonitorClient, &error), qPrintable(error));
    }

    void cleanup() {
        if (m_tonkelin.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_tonkelin.processId()), SIGTERM);
            if (!m_tonkelin.waitForFinished(10000)) {
                m_tonkelin.kill();
                m_tonkelin.waitForFinished(5000);
            }
        }
        // A stopped server would never leave; woken, it stops on SIGTERM like any other.
        freezeServer(false);
        if (m_openbox.state() != QProcess::NotRunning) {
            m_openbox.terminate();
            m_openbox.waitForFinished(10000);
        }
        m_monitor.reset();
        m_server.reset();
        m_xvfb.stop();
    }

    void notesHeldEndWithTheProgram_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("closed by the window manager") << "window manager" << 0;
        QTest::newRow("SIGTERM") << "SIGTERM" << 0;
        QTest::newRow("SIGINT") << "SIGINT" << 0;
        QTest::newRow("SIGHUP") << "SIGHUP" << 0;
        // Qt ends the program with exit(1) when its X connection breaks.
        QTest::newRow("the X server goes away") << "X" << 1;
    }

    // One note held by the mouse, one by a computer key: each gets its note-off at the port
    // as the program ends, and nothing follows.
    void notesHeldEndWithTheProgram() {
        QFETCH(QString, ending);
        QFETCH(int, exitCode);
        if (ending == "window manager" &&
            QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            QSKIP("openbox is not installed");
        runCase([&] { return notesHeldEnd(ending, exitCode); });
    }

    // The server stopped (SIGSTOP) before the program starts: the window shows within three
    // seconds, the keys can be played, and the program ends at once when asked.
    void serverStoppedAtStartUp() {
        runCase([&] { return stoppedAtStartUp(); });
    }

    void serverRestartedUnderTheSameName_data() {
        QTest::addColumn<bool>("synthFirst");
        QTest::newRow("the monitor back with the server") << false;
        QTest::newRow("the server, then the monitor after the built-in synthesizer took over")
            << true;
    }

    // The server stops (SIGTERM) while a note sounds, and a new one starts under the same name,
    // then the MIDI monitor (as a session manager starts them again): the program connects to
    // the monitor by itself, also when the built-in synthesizer stood in for it meanwhile. A
    // key pressed about two seconds after that arrives, after the instrument chosen before the
    // stop; the held note's release sends nothing, and neither does the program's end.
    void serverRestartedUnderTheSameName() {
        QFETCH(bool, synthFirst);
        if (synthFirst) {
            const std::vector<MidiRoute> plan =
                planMidiRoutes(lookAtMidiSystem(systemMidiDestinations()));
            if (std::none_of(plan.begin(), plan.end(), [](const MidiRoute& route) {
                    return route.destination == kFluidSynthDestinationName;
                }))
                QSKIP("no built-in synthesizer here (FluidSynth or a SoundFont missing)");
        }
        // Clients left on a server that has gone must be closed before any client opens on a
        // new one (libjack then frees them itself): this test's client for xruns would be one.
        const QString failure = restartedUnderTheSameName(synthFirst);
        if (failure == kLostToXrun) QSKIP("a message was lost in a cycle the server dropped");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The server stops while a note sounds: closing takes less than three seconds and the
    // program ends normally.
    void serverStoppedWhileRunning() {
        runCase([&] { return stoppedWhileRunning(); });
    }
};

void TestJackMapper::runCase(const std::function<QString()>& scenario) {
    for (int attempt = 1;; ++attempt) {
        auto xruns = std::make_unique<XrunWatch>();
        const QString failure = scenario();
        // Our own client would wait for a stopped server as it leaves.
        freezeServer(false);
        const int dropped = xruns->count();
        xruns.reset();
        if (failure.isEmpty()) return;
        if (dropped == 0 || attempt == 3) QFAIL(qPrintable(failure));
        qInfo("attempt %d saw %d xruns: %s; once more", attempt, dropped, qPrintable(failure));
        cleanup();
        init();
    }
}

QString TestJackMapper::notesHeldEnd(const QString& ending, int exitCode) {
    if (ending == "window manager") EXPECT(startWindowManager(), "openbox does not start");
    EXPECT(startProgram(), "the program's window does not show");
    const QStringList started = m_monitor->waitForMessages(1);
    EXPECT(started == QStringList{"c0 00"}, differs(started, {"c0 00"}));
    // The mouse first: its press also gives the window and a key button the focus.
    EXPECT(xdotool(QStringList{"mousemove", "--window", m_window} + kKeyG +
                   QStringList{"mousedown", "1"}),
           "xdotool mousedown fails");
    const QStringList mouse = {"c0 00", "90 4f 7f"};
    const QStringList pressed = m_monitor->waitForMessages(2);
    EXPECT(pressed == mouse, differs(pressed, mouse));
    EXPECT(xdotool({"keydown", "z"}), "xdotool keydown fails");
    const QStringList held = mouse + QStringList{"90 3c 7f"};
    const QStringList playing = m_monitor->waitForMessages(3);
    EXPECT(playing == held, differs(playing, held));

    const auto pid = static_cast<pid_t>(m_tonkelin.processId());
    // Openbox closes the active window on Alt+F4, as the close button does.
    if (ending == "window manager") EXPECT(xdotool({"key", "alt+F4"}), "xdotool key fails");
    if (ending == "SIGTERM") ::kill(pid, SIGTERM);
    if (ending == "SIGINT") ::kill(pid, SIGINT);
    if (ending == "SIGHUP") ::kill(pid, SIGHUP);
    if (ending == "X") m_xvfb.terminate();
    EXPECT(m_tonkelin.waitForFinished(10000), "the program does not end");
    EXPECT(m_tonkelin.exitStatus() == QProcess::NormalExit, "the program crashed");
    EXPECT(m_tonkelin.exitCode() == exitCode,
           QStringLiteral("exit code %1").arg(m_tonkelin.exitCode()));
    // Ascending, whatever the order they were played in.
    const QStringList ended = held + QStringList{"80 3c 00", "80 4f 00"};
    const QStringList closed = m_monitor->waitForMessages(5);
    EXPECT(closed == ended, differs(closed, ended));
    // Our port has gone with the program: whatever the monitor printed is all there is.
    const QStringList after = m_monitor->waitForMessages(6, 500);
    EXPECT(after == ended, differs(after, ended));
    return {};
}

QString TestJackMapper::stoppedAtStartUp() {
    freezeServer(true);
    qint64 shownAfter = 0;
    EXPECT(startProgram(&shownAfter), "the program's window does not show");
    EXPECT(shownAfter < 3000, QStringLiteral("the window shows after %1 ms").arg(shownAfter));
    EXPECT(xdotool({"key", "z"}), "xdotool key fails");
    EXPECT(
        xdotool(QStringList{"mousemove", "--window", m_window} + kKeyG + QStringList{"click", "1"}),
        "xdotool click fails");
    EXPECT(m_tonkelin.state() == QProcess::Running, "the program has ended");
    return endsAtOnce();
}

QString TestJackMapper::stoppedWhileRunning() {
    EXPECT(startProgram(), "the program's window does not show");
    EXPECT(xdotool(QStringList{"mousemove", "--window", m_window} + kKeyG +
                   QStringList{"mousedown", "1"}),
           "xdotool mousedown fails");
    const QStringList playing = m_monitor->waitForMessages(2);
    EXPECT(playing == QStringList({"c0 00", "90 4f 7f"}), differs(playing, {"c0 00", "90 4f 7f"}));
    freezeServer(true);
    return endsAtOnce();
}

QString TestJackMapper::restartedUnderTheSameName(bool synthFirst) {
    EXPECT(startProgram(), "the program's window does not show");
    const QStringList atStart = m_monitor->waitForMessages(1);
    if (atStart != QStringList{"c0 00"} && m_server->xruns() > 0) return kLostToXrun;
    EXPECT(atStart == QStringList{"c0 00"}, differs(atStart, {"c0 00"}));
    // The wheel on the list chooses the next instrument.
    EXPECT(xdotool(QStringList{"mousemove", "--window", m_window} + kInstrumentList +
                   QStringList{"click", "5"}),
           "xdotool click fails");
    EXPECT(xdotool(QStringList{"mousemove", "--window", m_window} + kKeyG +
                   QStringList{"mousedown", "1"}),
           "xdotool mousedown fails");
    const QStringList before = {"c0 00", "c0 01", "90 4f 7f"};
    const QStringList playing = m_monitor->waitForMessages(3);
    if (playing != before && m_server->xruns() > 0) return kLostToXrun;
    EXPECT(playing == before, differs(playing, before));

    const QString name = m_server->name();
    m_monitor->stop();
    m_server->stop();
    m_server = std::make_unique<JackTestServer>(name);
    QString error;
    EXPECT(m_server->start(&error), error);
    m_serverPid = runningServerPid(name);
    if (synthFirst) {
        JackGraph graph;
        EXPECT(graph.waitForPort(QStringLiteral("Tonkelin:left"), 30000),
               "the built-in synthesizer does not take over on the new server");
    }
    m_monitor = std::make_unique<JackMidiMonitor>();
    EXPECT(m_monitor->start(kMonitorClient, &error), error);
    QElapsedTimer sinceBack;
    sinceBack.start();
    {
        JackGraph graph;
        while (graph.connections(kOurPort) != QStringList{m_monitor->port()} &&
               sinceBack.elapsed() < 30000)
            QThread::msleep(20);
    }
    const qint64 connectedAfter = sinceBack.elapsed();
    EXPECT(connectedAfter < 30000, "the program does not connect to the new server");
    // Taken back from the built-in synthesizer within about a second.
    EXPECT(!synthFirst || connectedAfter < 5000,
           QStringLiteral("taken back %1 ms after the monitor was back").arg(connectedAfter));
    qInfo("connected %lld ms after the monitor was back", connectedAfter);
    if (connectedAfter < 2000) QThread::msleep(static_cast<unsigned long>(2000 - connectedAfter));

    m_server->sending();
    EXPECT(xdotool({"mouseup", "1"}), "xdotool mouseup fails");
    EXPECT(xdotool({"key", "z"}), "xdotool key fails");
    ::kill(static_cast<pid_t>(m_tonkelin.processId()), SIGTERM);
    EXPECT(m_tonkelin.waitForFinished(10000), "the program does not end");
    EXPECT(m_tonkelin.exitStatus() == QProcess::NormalExit, "the program crashed");
    EXPECT(m_tonkelin.exitCode() == 0, QStringLiteral("exit code %1").arg(m_tonkelin.exitCode()));
    m_server->sent();
    const QStringList after = {"c0 01", "90 3c 7f", "80 3c 00"};
    m_monitor->waitForMessages(3);
    // Our port has gone with the program: whatever the monitor printed is all there is.
    const QStringList received = m_monitor->waitForMessages(4, 500);
    if (received != after && m_server->xruns() > 0) return kLostToXrun;
    EXPECT(received == after, differs(received, after));
    return {};
}

QString TestJackMapper::endsAtOnce() {
    QElapsedTimer timer;
    timer.start();
    ::kill(static_cast<pid_t>(m_tonkelin.processId()), SIGTERM);
    EXPECT(m_tonkelin.waitForFinished(10000), "the program does not end");
    EXPECT(timer.elapsed() < 3000,
           QStringLiteral("the program ends after %1 ms").arg(timer.elapsed()));
    EXPECT(m_tonkelin.exitStatus() == QProcess::NormalExit, "the program crashed");
    EXPECT(m_tonkelin.exitCode() == 0, QStringLiteral("exit code %1").arg(m_tonkelin.exitCode()));
    return {};
}

bool TestJackMapper::startWindowManager() {
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) return false;
    m_openbox.setProcessEnvironment(childEnvironment());
    m_openbox.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_openbox.setStandardOutputFile(QProcess::nullDevice());
    m_openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_openbox.waitForStarted(10000)) return false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        QProcess xprop;
        xprop.setProcessEnvironment(childEnvironment());
        // Openbox names its theme on the root window once it has started.
        xprop.start(QStringLiteral("xprop"), {"-root", "_OB_THEME"});
        xprop.waitForFinished(10000);
        if (xprop.readAllStandardOutput().contains("\"")) return true;
        QThread::msleep(100);
    }
    return false;
}

QProcessEnvironment TestJackMapper::childEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_xvfb.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XAUTHORITY"));
    return env;
}

bool TestJackMapper::xdotool(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(childEnvironment());
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool TestJackMapper::startProgram(qint64* shownAfterMs) {
    QElapsedTimer timer;
    timer.start();
    m_tonkelin.setProcessEnvironment(childEnvironment());
    m_tonkelin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_tonkelin.start(m_program, {});
    if (!m_tonkelin.waitForStarted(10000)) return false;
    QProcess search;
    search.setProcessEnvironment(childEnvironment());
    search.start(QStringLiteral("xdotool"),
                 {"search", "--sync", "--onlyvisible", "--name", "^Tonkelin v1\\.02$"});
    if (!search.waitForFinished(20000)) {
        qWarning("no window shows within 20 s");
        search.kill();
        search.waitForFinished();
        return false;
    }
    if (shownAfterMs) *shownAfterMs = timer.elapsed();
    m_window = QString::fromLatin1(search.readAllStandardOutput().split('\n').first().trimmed());
    if (m_window.isEmpty()) {
        qWarning("no window found after %lld ms", timer.elapsed());
        return false;
    }
    // A window manager hands out the focus itself, when asked to activate the window.
    const bool managed = m_openbox.state() == QProcess::Running;
    const bool focused = xdotool({managed ? "windowactivate" : "windowfocus", "--sync", m_window});
    if (!focused)
        qWarning("window %s not focused after %lld ms", qPrintable(m_window), timer.elapsed());
    return focused;
}

void TestJackMapper::freezeServer(bool frozen) {
    if (m_serverPid > 0) ::kill(m_serverPid, frozen ? SIGSTOP : SIGCONT);
}

QTEST_GUILESS_MAIN(TestJackMapper)
#include "test_jack_mapper.moc"
