#include "tests/support/jack_test_peers.h"

#include <jack/midiport.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>

#include <sys/prctl.h>

namespace tonkelin::test {

namespace {

constexpr int kStartTimeoutMs = 10000;
// Names a test server may take; see freeServerName().
constexpr int kServerNamePool = 4;
// A server starts in well under a second on an idle machine; on one that builds and tests
// in parallel it may take many.
constexpr int kServerReadyTimeoutMs = 60000;
// jackd may take a few seconds to drop a client that went away.
constexpr int kStopTimeoutMs = 15000;
constexpr int kServerStopTimeoutMs = 60000;
// Cycles the watcher waits for after an attempt: xrun notices come on another thread.
constexpr std::uint64_t kSettleCycles = 4;
constexpr int kSettleTimeoutMs = 5000;

bool serverAnswers() {
    jack_status_t status{};
    jack_client_t* client = jack_client_open("tonkelin-test-wait", JackNoStartServer, &status);
    if (client == nullptr) return false;
    jack_client_close(client);
    return true;
}

void stopByPid(QProcess& process, int signal) {
    if (process.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process.processId()), signal);
    if (!process.waitForFinished(kStopTimeoutMs)) {
        qWarning("%s does not stop; killing it", qPrintable(process.program()));
        process.kill();
        process.waitForFinished(kStopTimeoutMs);
    }
}

// A peer outlives no test: if the test process dies, the peer is sent SIGTERM too.
void stopWithParent(QProcess& process) {
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

bool isHexByte(const QByteArray& token) {
    if (token.size() != 2) return false;
    bool ok = false;
    token.toUInt(&ok, 16);
    return ok;
}

}  // namespace

pid_t runningServerPid(const QString& name) {
    const QByteArray wanted = name.toUtf8();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> args = file.readAll().split('\0');
        const qsizetype at = args.indexOf(QByteArrayLiteral("-n"));
        if (!args.isEmpty() && args.first().endsWith("jackd") && at >= 0 && at + 1 < args.size() &&
            args.at(at + 1) == wanted)
            return static_cast<pid_t>(entry.toInt());
    }
    return 0;
}

std::unique_ptr<QProcess> serverProcess() {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    stopWithParent(*process);
    return process;
}

QString freeServerName(const QStringList& refused) {
    // The machine has eight server slots, and a server that died without stopping keeps its
    // slot until a server of the same name starts. Test servers therefore take their names
    // from a small pool, so that a slot left by one is taken back by the next.
    for (int i = 0; i < kServerNamePool; ++i) {
        const QString name = QStringLiteral("tonkelin-test-%1").arg(i);
        if (!refused.contains(name) && runningServerPid(name) == 0) return name;
    }
    return QStringLiteral("tonkelin-test-%1").arg(QCoreApplication::applicationPid());
}

JackTestServer::JackTestServer(QString name)
    : m_process(serverProcess()),
      m_name(name.isEmpty() ? freeServerName({}) : name),
      m_fromPool(name.isEmpty()) {}

JackTestServer::JackTestServer(int periodFrames) : JackTestServer() {
    m_periodFrames = periodFrames;
}

JackTestServer::~JackTestServer() {
    stop();
}

bool JackTestServer::installed() {
    return !QStandardPaths::findExecutable(QStringLiteral("jackd")).isEmpty();
}

bool JackTestServer::start(QString* error) {
    // A slot whose dead server's process id now belongs to another process counts as taken:
    // the pool's next name is tried then.
    QStringList refused;
    for (;;) {
        if (startOnce(error)) return true;
        if (!m_fromPool || !error->contains(QStringLiteral("already active")) ||
            refused.size() >= kServerNamePool)
            return false;
        refused.append(m_name);
        m_name = freeServerName(refused);
        m_process = serverProcess();
    }
}

bool JackTestServer::startOnce(QString* error) {
    qputenv("JACK_DEFAULT_SERVER", m_name.toUtf8());
    m_log = QDir::temp().filePath(
        QStringLiteral("%1-%2.log").arg(m_name).arg(QCoreApplication::applicationPid()));
    // The server's output goes to a file: a pipe that nobody reads while a test waits fills
    // up with complaints about dropped cycles on a busy machine, and the server then stops.
    m_process->setStandardOutputFile(m_log, QIODevice::Truncate);
    // Room for 32 ports keeps the server's shared memory near 40 MB (the default port limit
    // takes over 100 MB, more than a container's /dev/shm may have).
    m_process->start(QStringLiteral("jackd"),
                     {QStringLiteral("-n"), m_name, QStringLiteral("--port-max"),
                      QStringLiteral("32"), QStringLiteral("--no-realtime"), QStringLiteral("-d"),
                      QStringLiteral("dummy"), QStringLiteral("-r"), QStringLiteral("48000"),
                      QStringLiteral("-p"), QString::number(m_periodFrames)});
    if (!m_process->waitForStarted(kStartTimeoutMs)) {
        *error = QStringLiteral("jackd does not start: ") + m_process->errorString();
        return false;
    }
    // Ready is when a client gets in; the server's own output says nothing reliable.
    QElapsedTimer clock;
    clock.start();
    bool ready = false;
    // Waiting on the process (not sleeping) is what notices a server that gave up.
    while (!ready && clock.elapsed() < kServerReadyTimeoutMs) {
        ready = serverAnswers();
        if (!ready && m_process->waitForFinished(20)) break;
    }
    if (ready && openWatcher()) return true;
    const QString state = m_process->state() == QProcess::NotRunning
                              ? QStringLiteral("exited with %1").arg(m_process->exitCode())
                              : QStringLiteral("running");
    stop();
    QFile log(m_log);
    *error = QStringLiteral("jackd %1 is not ready after %2 ms (%3): ")
                 .arg(m_name)
                 .arg(clock.elapsed())
                 .arg(state) +
             (log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString());
    return false;
}

void JackTestServer::stop() {
    closeWatcher();
    if (!m_process || m_process->state() == QProcess::NotRunning) return;
    const auto pid = static_cast<pid_t>(m_process->processId());
    ::kill(pid, SIGCONT);
    ::kill(pid, SIGTERM);
    if (m_process->waitForFinished(kServerStopTimeoutMs)) {
        QFile::remove(m_log);
        // A client still open when its server went leaves its semaphore behind.
        QDir shm(QStringLiteral("/dev/shm"));
        for (const QString& file : shm.entryList({QStringLiteral("jack_sem.*_%1_*").arg(m_name)},
                                                 QDir::Files | QDir::System)) {
            shm.remove(file);
        }
        return;
    }
    // Killed, it would keep its slot for good; QProcess would kill it on destruction. It is
    // left to SIGTERM from the end of this process instead.
    qWarning("jackd %s does not stop on SIGTERM; left running", qPrintable(m_name));
    (void)m_process.release();
}

bool JackTestServer::openWatcher() {
    jack_status_t status{};
    m_watcher = jack_client_open("tonkelin-test-xruns", JackNoStartServer, &status);
    if (m_watcher == nullptr) return false;
    jack_set_xrun_callback(m_watcher, onXrun, this);
    jack_set_process_callback(m_watcher, process, this);
    if (jack_activate(m_watcher) == 0) return true;
    closeWatcher();
    return false;
}

void JackTestServer::closeWatcher() {
    if (m_watcher == nullptr) return;
    jack_client_close(m_watcher);
    m_watcher = nullptr;
}

int JackTestServer::onXrun(void* self) {
    static_cast<JackTestServer*>(self)->m_xruns.fetch_add(1);
    return 0;
}

int JackTestServer::process(jack_nframes_t /*frames*/, void* self) {
    auto* server = static_cast<JackTestServer*>(self);
    // A cycle that began more than two periods after the one before: the server fell behind,
    // whether or not it calls that an xrun.
    jack_nframes_t frames = 0;
    jack_time_t now = 0, next = 0;
    float periodUs = 0.0f;
    if (jack_get_cycle_times(server->m_watcher, &frames, &now, &next, &periodUs) == 0) {
        const jack_time_t last = server->m_lastCycleUs.exchange(now);
        if (last != 0 && double(now - last) > 2.0 * periodUs) server->m_lateCycles.fetch_add(1);
    }
    server->m_cycles.fetch_add(1);
    return 0;
}

void JackTestServer::settle() {
    if (m_watcher == nullptr) return;
    const std::uint64_t until = m_cycles.load() + kSettleCycles;
    QElapsedTimer clock;
    clock.start();
    while (m_cycles.load() < until && clock.elapsed() < kSettleTimeoutMs) QThread::msleep(2);
}

JackTestServer::Check JackTestServer::check(const std::function<QString()>& attempt,
                                            int maxAttempts) {
    Check result;
    QStringList failures;
    for (int i = 1; i <= std::max(1, maxAttempts); ++i) {
        settle();
        sending();
        m_xrunsWhenSent = -1;
        m_lateWhenSent = -1;
        const QString failure = attempt();
        if (m_xrunsWhenSent < 0) sent();
        const int xruns = m_xrunsWhenSent - m_xrunsWhenSending;
        const int late = m_lateWhenSent - m_lateWhenSending;
        result.log += QStringLiteral("attempt %1: %2 xruns, %3 late cycles: %4\n")
                          .arg(i)
                          .arg(xruns)
                          .arg(late)
                          .arg(failure.isEmpty() ? QStringLiteral("passed") : failure);
        if (i > 1 || xruns > 0) qInfo("%s", qPrintable(result.log.section('\n', -2, -2)));
        if (failure.isEmpty()) return result;
        if (xruns == 0) {
            result.failure = failure + QStringLiteral(" (no xrun)\n") + result.log;
            return result;
        }
        failures << failure;
    }
    // What xruns lose differs from attempt to attempt; a fault of the program does not.
    if (failures.count(failures.front()) == failures.size()) {
        result.failure = failures.front() + QStringLiteral(" (in every attempt)\n") + result.log;
    } else {
        result.lostToXruns = true;
    }
    return result;
}

void JackTestServer::sending() {
    m_xrunsWhenSending = m_xruns.load();
    m_lateWhenSending = m_lateCycles.load();
}

void JackTestServer::sent() {
    settle();
    m_xrunsWhenSent = m_xruns.load();
    m_lateWhenSent = m_lateCycles.load();
}

QString mismatch(const QStringList& received, const QStringList& expected) {
    if (received == expected) return {};
    return QStringLiteral("received [%1], expected [%2]")
        .arg(received.join(QStringLiteral(", ")), expected.join(QStringLiteral(", ")));
}

JackMidiMonitor::~JackMidiMonitor() {
    stop();
}

bool JackMidiMonitor::installed() {
    return !QStandardPaths::findExecutable(QStringLiteral("jack_midi_dump")).isEmpty();
}

bool JackMidiMonitor::start(const QString& client, QString* error) {
    m_client = client;
    stopWithParent(m_process);
    m_process.start(QStringLiteral("jack_midi_dump"), {client});
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        *error = QStringLiteral("jack_midi_dump does not start: ") + m_process.errorString();
        return false;
    }
    JackGraph graph;
    if (!graph.waitForPort(port(), kStartTimeoutMs)) {
        *error = QStringLiteral("jack_midi_dump's port does not appear: ") +
                 QString::fromLocal8Bit(m_process.readAllStandardError());
        stop();
        return false;
    }
    return true;
}

void JackMidiMonitor::stop() {
    // On SIGINT it leaves the server properly; killed by SIGTERM, it holds the server up for
    // seconds while the server finds it gone.
    stopByPid(m_process, SIGINT);
}

void JackMidiMonitor::clear() {
    readOutput();
    m_messages.clear();
}

void JackMidiMonitor::readOutput() {
    m_partialLine += m_process.readAllStandardOutput();
    int end;
    while ((end = m_partialLine.indexOf('\n')) >= 0) {
        const QByteArray line = m_partialLine.left(end);
        m_partialLine.remove(0, end + 1);
        // "   0: 90 3c 7f note on  (channel  0): ..." - the frame, then the bytes.
        const int colon = line.indexOf(':');
        if (colon < 0) continue;
        QStringList bytes;
        for (const QByteArray& token : line.mid(colon + 1).simplified().split(' ')) {
            if (!isHexByte(token)) break;
            bytes << QString::fromLatin1(token.toLower());
        }
        if (!bytes.isEmpty()) m_messages << bytes.join(' ');
    }
}

QStringList JackMidiMonitor::waitForMessages(int count, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    readOutput();
    while (m_messages.size() < count && clock.elapsed() < timeoutMs) {
        m_process.waitForReadyRead(50);
        readOutput();
    }
    return m_messages;
}

JackGraph::JackGraph(const char* clientName) {
    jack_status_t status{};
    m_client = jack_client_open(clientName, JackNoStartServer, &status);
}

JackGraph::~JackGraph() {
    if (m_client != nullptr) jack_client_close(m_client);
    if (m_midi != nullptr) jack_ringbuffer_free(m_midi);
}

bool JackGraph::activate() {
    if (m_active) return true;
    jack_set_process_callback(m_client, process, this);
    m_active = jack_activate(m_client) == 0;
    return m_active;
}

QStringList JackGraph::ports(const char* namePattern, const char* typePattern,
                             unsigned long flags) const {
    QStringList names;
    if (m_client == nullptr) return names;
    if (const char** found = jack_get_ports(m_client, namePattern, typePattern, flags)) {
        for (const char** name = found; *name != nullptr; ++name) names << QString::fromUtf8(*name);
        jack_free(found);
    }
    return names;
}

QStringList JackGraph::connections(const QString& port) const {
    QStringList names;
    if (m_client == nullptr) return names;
    const jack_port_t* handle = jack_port_by_name(m_client, port.toUtf8().constData());
    if (handle == nullptr) return names;
    if (const char** found = jack_port_get_all_connections(m_client, handle)) {
        for (const char** name = found; *name != nullptr; ++name) names << QString::fromUtf8(*name);
        jack_free(found);
    }
    names.sort();
    return names;
}

bool JackGraph::waitForPort(const QString& port, int timeoutMs) const {
    if (m_client == nullptr) return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (jack_port_by_name(m_client, port.toUtf8().constData()) != nullptr) return true;
        QThread::msleep(10);
    }
    return false;
}

bool JackGraph::connect(const QString& source, const QString& destination) const {
    if (m_client == nullptr) return false;
    const int result =
        jack_connect(m_client, source.toUtf8().constData(), destination.toUtf8().constData());
    return result == 0 || result == EEXIST;
}

bool JackGraph::listenTo(const QString& source) {
    if (m_client == nullptr) return false;
    if (m_input == nullptr) {
        if (m_active) return false;  // ports come before activation
        m_input = jack_port_register(m_client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (m_input == nullptr || !activate()) return false;
    }
    return jack_connect(m_client, source.toUtf8().constData(), jack_port_name(m_input)) == 0;
}

void JackGraph::resetFirst() {
    m_firstMessage.store(0);
    m_firstMidiArrivalJackUs.store(0);
}

float JackGraph::takePeak() {
    return m_peak.exchange(0.0f);
}

bool JackGraph::openMidiInput() {
    if (m_client == nullptr || m_active) return false;
    m_midi = jack_ringbuffer_create(1 << 16);
    m_midiInput =
        jack_port_register(m_client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    return m_midi != nullptr && m_midiInput != nullptr && activate();
}

QStringList JackGraph::waitForMidi(int count, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    do {
        unsigned char record[4];
        while (jack_ringbuffer_read(m_midi, reinterpret_cast<char*>(record), 4) == 4) {
            QStringList bytes;
            for (int i = 1; i <= record[0]; ++i) {
                bytes << QStringLiteral("%1").arg(record[i], 2, 16, QLatin1Char('0'));
            }
            m_midiReceived << bytes.join(' ');
        }
        if (m_midiReceived.size() >= count) break;
        QThread::msleep(10);
    } while (clock.elapsed() < timeoutMs);
    return m_midiReceived;
}

int JackGraph::process(jack_nframes_t frames, void* self) {
    auto* graph = static_cast<JackGraph*>(self);
    if (graph->m_input != nullptr) {
        const auto* samples =
            static_cast<const float*>(jack_port_get_buffer(graph->m_input, frames));
        float peak = graph->m_peak.load();
        for (jack_nframes_t i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(samples[i]));
        graph->m_peak.store(peak);
    }
    if (graph->m_midiInput != nullptr) {
        const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
        void* buffer = jack_port_get_buffer(graph->m_midiInput, frames);
        const jack_nframes_t count = jack_midi_get_event_count(buffer);
        if (count > 0) {
            graph->m_lastMidiArrivalNs.store(now);
            graph->m_midiCount.fetch_add(count);
        }
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0 || event.size > 3) continue;
            if (graph->m_firstMidiArrivalJackUs.load() == 0) {
                std::uint32_t bytes = 0;
                for (std::size_t b = 0; b < 3; ++b)
                    bytes = (bytes << 8) | (b < event.size ? event.buffer[b] : 0);
                graph->m_firstMessage.store(bytes);
                graph->m_firstMidiArrivalJackUs.store(jack_get_time());
            }
            char record[4] = {static_cast<char>(event.size), 0, 0, 0};
            for (std::size_t b = 0; b < event.size; ++b) record[1 + b] = char(event.buffer[b]);
            if (jack_ringbuffer_write_space(graph->m_midi) >= 4) {
                jack_ringbuffer_write(graph->m_midi, record, 4);
            }
        }
    }
    return 0;
}

}  // namespace tonkelin::test
