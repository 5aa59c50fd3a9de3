#include "bench/jack_rig.h"

#include <jack/midiport.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <csignal>

#include <sys/prctl.h>

namespace tonkelin::bench {

namespace {

constexpr int kStartTimeoutMs = 10000;
// jackd may take a few seconds to drop a client that went away.
constexpr int kStopTimeoutMs = 15000;

void quiet(const char*) {}

bool serverAnswers() {
    jack_status_t status{};
    jack_client_t* client = jack_client_open("tonkelin-bench-wait", JackNoStartServer, &status);
    if (client == nullptr) return false;
    jack_client_close(client);
    return true;
}

}  // namespace

JackServer::JackServer(int periodFrames)
    : m_name(QStringLiteral("tonkelin-bench-%1-%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(reinterpret_cast<quintptr>(this), 0, 16)),
      m_log(QDir::temp().filePath(m_name + QStringLiteral(".log"))),
      m_periodFrames(periodFrames) {
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_log);
    // The server outlives no benchmark: if the benchmark dies, jackd is sent SIGTERM too.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

JackServer::~JackServer() {
    stop();
}

bool JackServer::installed() {
    return !QStandardPaths::findExecutable(QStringLiteral("jackd")).isEmpty();
}

bool JackServer::start(QString* error) {
    // The library's complaints while the server comes up are expected.
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    qputenv("JACK_DEFAULT_SERVER", m_name.toUtf8());
    qputenv("JACK_NO_START_SERVER", "1");
    // Room for 32 ports keeps the server's shared memory small; 48 kHz like the program.
    m_process.start(QStringLiteral("jackd"),
                    {QStringLiteral("-n"), m_name, QStringLiteral("--port-max"),
                     QStringLiteral("32"), QStringLiteral("--no-realtime"), QStringLiteral("-d"),
                     QStringLiteral("dummy"), QStringLiteral("-r"), QStringLiteral("48000"),
                     QStringLiteral("-p"), QString::number(m_periodFrames)});
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        *error = QStringLiteral("jackd does not start: ") + m_process.errorString();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kStartTimeoutMs) {
        if (m_process.state() == QProcess::NotRunning) break;
        if (serverAnswers()) return true;
        QThread::msleep(20);
    }
    QFile log(m_log);
    *error = QStringLiteral("jackd is not ready: ") +
             (log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString());
    stop();
    return false;
}

void JackServer::stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(kStopTimeoutMs))
        qWarning("jackd %s does not stop on SIGTERM", qPrintable(m_name));
    QFile::remove(m_log);
}

bool waitForJackPort(const char* port, int timeoutMs) {
    jack_status_t status{};
    jack_client_t* client = jack_client_open("tonkelin-bench-look", JackNoStartServer, &status);
    if (!client) return false;
    QElapsedTimer clock;
    clock.start();
    bool found = false;
    while (!(found = jack_port_by_name(client, port) != nullptr) && clock.elapsed() < timeoutMs)
        QThread::msleep(10);
    jack_client_close(client);
    return found;
}

bool connectJackPorts(const char* source, const char* destination) {
    jack_status_t status{};
    jack_client_t* client = jack_client_open("tonkelin-bench-link", JackNoStartServer, &status);
    if (!client) return false;
    const int result = jack_connect(client, source, destination);
    jack_client_close(client);
    return result == 0 || result == EEXIST;
}

JackMidiPeer::JackMidiPeer(const char* clientName) {
    jack_status_t status{};
    m_client = jack_client_open(clientName, JackNoStartServer, &status);
}

JackMidiPeer::~JackMidiPeer() {
    if (m_client != nullptr) jack_client_close(m_client);
}

bool JackMidiPeer::openMidiInput() {
    if (m_client == nullptr || m_midiInput != nullptr) return false;
    m_midiInput =
        jack_port_register(m_client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (m_midiInput == nullptr) return false;
    jack_set_process_callback(m_client, process, this);
    return jack_activate(m_client) == 0;
}

void JackMidiPeer::resetFirst() {
    m_firstMessage.store(0);
    m_firstMidiArrivalJackUs.store(0);
}

int JackMidiPeer::process(jack_nframes_t frames, void* self) {
    auto* peer = static_cast<JackMidiPeer*>(self);
    void* buffer = jack_port_get_buffer(peer->m_midiInput, frames);
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    if (count == 0) return 0;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    const jack_time_t jackNow = jack_get_time();
    peer->m_lastMidiArrivalNs.store(now);
    peer->m_lastMidiArrivalJackUs.store(jackNow);
    if (peer->m_firstMidiArrivalJackUs.load() == 0) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, 0) == 0) {
            std::uint32_t bytes = 0;
            for (std::size_t b = 0; b < 3; ++b)
                bytes = (bytes << 8) | (b < event.size ? event.buffer[b] : 0);
            peer->m_firstMessage.store(bytes);
        }
        peer->m_firstMidiArrivalJackUs.store(jackNow);
    }
    peer->m_midiCount.fetch_add(count);
    return 0;
}

}  // namespace tonkelin::bench
