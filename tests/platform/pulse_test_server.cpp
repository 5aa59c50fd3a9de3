#include "tests/platform/pulse_test_server.h"

#include "platform/midi/fluidsynth/fluidsynth_engine.h"
#include "platform/midi/fluidsynth/soundfont_locator.h"
#include "tests/support/first_readable_file.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace tonkelin::test {

namespace {

constexpr int kReadyTimeoutMs = 30000;
constexpr int kStopTimeoutMs = 15000;

// A peer outlives no test: if the test process dies, the peer is sent SIGTERM too.
void stopWithParent(QProcess& process) {
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

void stopByPid(QProcess& process, int signal) {
    if (process.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process.processId()), signal);
    if (!process.waitForFinished(kStopTimeoutMs)) {
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(kStopTimeoutMs);
    }
}

}  // namespace

PulseTestServer::PulseTestServer()
    : m_socket(m_dir.filePath(QStringLiteral("native"))), m_process(std::make_unique<QProcess>()) {
    m_process->setProcessEnvironment(environment());
    // Into a file: a pipe nobody reads would fill up and stop the server.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(m_dir.filePath(QStringLiteral("pulse.log")),
                                     QIODevice::Append);
    stopWithParent(*m_process);
    qputenv("PULSE_SERVER", ("unix:" + m_socket).toUtf8());
}

PulseTestServer::~PulseTestServer() {
    stop();
}

bool PulseTestServer::installed() {
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty();
}

QProcessEnvironment PulseTestServer::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + m_socket);
    return env;
}

bool PulseTestServer::start(QString* error) {
    // No configuration file: the two modules are all it has, and it never exits when idle.
    m_process->start(
        QStringLiteral("pulseaudio"),
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
         QStringLiteral("--disallow-exit"), QStringLiteral("-L"),
         QStringLiteral("module-null-sink sink_name=test rate=48000"), QStringLiteral("-L"),
         QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + m_socket});
    if (!m_process->waitForStarted(kReadyTimeoutMs)) {
        *error = QStringLiteral("pulseaudio does not start: ") + m_process->errorString();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kReadyTimeoutMs) {
        if (streams() >= 0) return true;
        // Waiting on the process (not sleeping) notices a server that gave up.
        if (m_process->waitForFinished(20)) break;
    }
    QFile log(m_dir.filePath(QStringLiteral("pulse.log")));
    log.open(QIODevice::ReadOnly);
    *error = QStringLiteral("pulseaudio is not ready after %1 ms: ").arg(clock.elapsed()) +
             QString::fromLocal8Bit(log.readAll());
    stop();
    return false;
}

void PulseTestServer::kill() {
    stopByPid(*m_process, SIGKILL);
}

void PulseTestServer::stop() {
    stopByPid(*m_process, SIGTERM);
}

int PulseTestServer::streams() const {
    QProcess pactl;
    pactl.setProcessEnvironment(environment());
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(kStopTimeoutMs) || pactl.exitStatus() != QProcess::NormalExit ||
        pactl.exitCode() != 0)
        return -1;
    return int(pactl.readAllStandardOutput().count('\n'));
}

PulseListener::~PulseListener() {
    stop();
}

bool PulseListener::start() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const QByteArray device = "--device=" + m_monitor.toUtf8();
    const char* argv[] = {"parec",        device.constData(), "--format=s16le", "--channels=1",
                          "--rate=48000", "--latency-msec=1", "--raw",          nullptr};
    const int failed =
        posix_spawnp(&m_pid, "parec", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (failed != 0) {
        m_pid = -1;
        ::close(fds[0]);
        return false;
    }
    m_fd = fds[0];
    m_reader = std::thread([this] { read(); });
    return true;
}

void PulseListener::stop() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // The recorder gone, its pipe ends and the reader with it.
    if (m_reader.joinable()) m_reader.join();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void PulseListener::read() {
    std::vector<std::int16_t> samples(4096);
    std::size_t carried = 0;  // a byte of a sample split across reads
    auto* bytes = reinterpret_cast<char*>(samples.data());
    for (;;) {
        const ssize_t got = ::read(m_fd, bytes + carried, samples.size() * 2 - carried);
        if (got <= 0) return;
        const std::size_t total = carried + std::size_t(got);
        int loudest = m_loudest.load();
        for (std::size_t i = 0; i < total / 2; ++i)
            loudest = std::max(loudest, std::abs(int(samples[i])));
        m_loudest.store(loudest);
        carried = total % 2;
        if (carried) bytes[0] = bytes[total - 1];
    }
}

int PulseListener::waitForLevel(int level, int timeoutMs) {
    m_loudest.store(0);
    QElapsedTimer clock;
    clock.start();
    while (m_loudest.load() < level && clock.elapsed() < timeoutMs) QThread::msleep(10);
    return m_loudest.load();
}

QString whyNoBuiltInSynthesizer() {
    if (firstReadableFile(soundFontCandidates(FluidSynthEngine::configuredSoundFont()),
                          FluidSynthEngine::isSoundFont)
            .empty())
        return QStringLiteral("no General MIDI SoundFont is installed");
    if (!FluidSynthEngine::libraryLoads())
        return QStringLiteral("the FluidSynth library does not load");
    return {};
}

int levelOfKeyPress(PulseListener& ear, QWidget* button, Qt::Key key) {
    QTest::keyPress(button, key);
    const int heard = ear.waitForLevel(kLoud, kHearTimeoutMs);
    QTest::keyRelease(button, key);
    return heard;
}

int PulseListener::loudestFor(int ms) {
    m_loudest.store(0);
    QThread::msleep(static_cast<unsigned long>(ms));
    return m_loudest.load();
}

}  // namespace tonkelin::test
