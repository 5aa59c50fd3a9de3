#pragma once

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include <sys/types.h>

namespace tonkelin::test {

// The process id of the running JACK server of that name, or 0.
pid_t runningServerPid(const QString& name);

// A JACK server of the test's (or the benchmark's) own: the dummy driver at 48 kHz under a
// name no running server uses (one of a small pool, or the one given), made the default
// server of this process and of the processes it starts. It is stopped by its process id with
// SIGTERM, and waited for: jackd2 keeps a server's slot (eight per machine) when it is killed.
//
// The dummy driver runs without realtime priority, so on a busy machine the server loses
// cycles (xruns), and a MIDI message in a lost cycle is gone. A client of the test on the
// server counts them, so that a check can tell a lost cycle from a lost message: see check().
class JackTestServer {
public:
    explicit JackTestServer(QString name = {});
    // Periods of that many frames (256 otherwise).
    explicit JackTestServer(int periodFrames);
    ~JackTestServer();

    static bool installed();
    // Starts the server and waits until clients can connect; on failure `error` says why.
    bool start(QString* error);
    // Also wakes a server that was stopped by SIGSTOP, so that it can leave.
    void stop();
    const QString& name() const { return m_name; }
    int periodFrames() const { return m_periodFrames; }

    // Xruns the server reported since start().
    int xruns() const { return m_xruns.load(); }

    // The outcome of check(): `failure` is empty when an attempt passed; `lostToXruns` when
    // every attempt went wrong, each with an xrun, and not all in the same way (one fault
    // every time is the program's). `log` has a line per attempt.
    struct Check {
        QString failure;
        bool lostToXruns = false;
        QString log;
    };
    // Runs `attempt`, a whole check done afresh that returns what went wrong ("" when it
    // passed). An attempt that went wrong while the server had an xrun is repeated, up to
    // `maxAttempts` in all; one that went wrong without an xrun is the failure.
    Check check(const std::function<QString()>& attempt, int maxAttempts = 5);
    // Called by an attempt when its messages start to go out (else its start counts) and when
    // the last has gone out, the output closed (else its end counts): only xruns from the one
    // to a few cycles after the other spoil the attempt, not those while it waits for what
    // never came.
    void sending();
    void sent();

private:
    static int onXrun(void* self);
    static int process(jack_nframes_t frames, void* self);
    bool startOnce(QString* error);
    bool openWatcher();
    void closeWatcher();
    // Waits until the watcher has seen a few more cycles, so that an xrun of the cycles
    // before is counted.
    void settle();

    std::unique_ptr<QProcess> m_process;
    QString m_name;
    bool m_fromPool = false;  // the name came from the pool, and another may be taken
    QString m_log;            // the server's output
    int m_periodFrames = 256;
    jack_client_t* m_watcher = nullptr;
    std::atomic<int> m_xruns{0};
    // Marks may be set from the thread that opens and closes the MIDI output.
    std::atomic<int> m_xrunsWhenSending{0};
    std::atomic<int> m_lateWhenSending{0};
    std::atomic<int> m_xrunsWhenSent{-1};
    std::atomic<int> m_lateWhenSent{-1};
    std::atomic<std::uint64_t> m_cycles{0};
    std::atomic<int> m_lateCycles{0};
    std::atomic<jack_time_t> m_lastCycleUs{0};
};

// "" when `received` is `expected`, else both, for a check's report.
QString mismatch(const QStringList& received, const QStringList& expected);

// jack_midi_dump on the test server: a MIDI input port "<client>:input" that prints every
// message it receives.
class JackMidiMonitor {
public:
    ~JackMidiMonitor();

    static bool installed();
    bool start(const QString& client, QString* error);
    void stop();
    QString port() const { return m_client + ":input"; }
    // Forgets the messages received so far.
    void clear();
    // The messages received so far, as lowercase hex bytes ("90 3c 7f"), waiting up to
    // `timeoutMs` until there are at least `count`.
    QStringList waitForMessages(int count, int timeoutMs = 5000);

private:
    void readOutput();

    QProcess m_process;
    QString m_client;
    QByteArray m_partialLine;
    QStringList m_messages;
};

// A client of the test's own on the test server, for looking at the graph and listening to
// one audio port.
class JackGraph {
public:
    explicit JackGraph(const char* clientName = "tonkelin-test-graph");
    ~JackGraph();
    bool isOpen() const { return m_client != nullptr; }

    QStringList ports(const char* namePattern, const char* typePattern, unsigned long flags) const;
    QStringList connections(const QString& port) const;
    bool waitForPort(const QString& port, int timeoutMs = 5000) const;
    // Connects two ports of other clients; true also when they already are.
    bool connect(const QString& source, const QString& destination) const;

    // Connects `source` to our audio input and returns the peak level heard since the last
    // call of peak() (or since listening began).
    bool listenTo(const QString& source);
    float takePeak();

    // A MIDI input "<client>:midi_in" that keeps every message, however many arrive in one
    // cycle (jack_midi_dump keeps at most 127).
    bool openMidiInput();
    QStringList waitForMidi(int count, int timeoutMs = 5000);
    // MIDI messages received so far, and when the cycle that took the last one began
    // (steady clock, ns).
    std::uint64_t midiCount() const { return m_midiCount.load(); }
    std::int64_t lastMidiArrivalNs() const { return m_lastMidiArrivalNs.load(); }
    // When the cycle that took the first message since resetFirst() began, on JACK's own
    // clock (jack_get_time(), µs; 0 before any), and that message's first three bytes, most
    // significant first.
    std::uint64_t firstMidiArrivalJackUs() const { return m_firstMidiArrivalJackUs.load(); }
    std::uint32_t firstMessage() const { return m_firstMessage.load(); }
    void resetFirst();

private:
    bool activate();
    static int process(jack_nframes_t frames, void* self);

    jack_client_t* m_client = nullptr;
    bool m_active = false;
    jack_port_t* m_input = nullptr;
    jack_port_t* m_midiInput = nullptr;
    jack_ringbuffer_t* m_midi = nullptr;
    QStringList m_midiReceived;
    std::atomic<float> m_peak{0.0f};
    std::atomic<std::uint64_t> m_midiCount{0};
    std::atomic<std::int64_t> m_lastMidiArrivalNs{0};
    std::atomic<std::uint64_t> m_firstMidiArrivalJackUs{0};
    std::atomic<std::uint32_t> m_firstMessage{0};
};

}  // namespace tonkelin::test

// Verifies `attempt` (a callable returning QString, see JackTestServer::check) on `server`;
// skips the test when every attempt was spoilt by the busy machine's xruns.
#define TONKELIN_JACK_VERIFY(server, attempt)                                   \
    do {                                                                        \
        const auto jackCheck_ = (server).check(attempt);                        \
        if (jackCheck_.lostToXruns) QSKIP(qPrintable(jackCheck_.log));          \
        QVERIFY2(jackCheck_.failure.isEmpty(), qPrintable(jackCheck_.failure)); \
    } while (false)
