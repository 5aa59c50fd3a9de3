#pragma once

// A JACK server and a MIDI peer of the benchmarks' own: the benchmarks measure against a
// server no one else uses, started and stopped by its process id.
#include <jack/jack.h>

#include <QProcess>
#include <QString>
#include <atomic>
#include <cstdint>

namespace tonkelin::bench {

// jackd on the dummy driver under a name no other server on the machine uses, made the
// default server of this process and of the processes it starts.
class JackServer {
public:
    explicit JackServer(int periodFrames = 256);
    ~JackServer();

    static bool installed();
    // Starts the server and waits until clients can connect; on failure `error` says why.
    bool start(QString* error);
    void stop();
    const QString& name() const { return m_name; }
    int periodFrames() const { return m_periodFrames; }

private:
    QProcess m_process;
    QString m_name;
    // jackd's output goes to a file: a pipe that no one reads while a benchmark runs fills up
    // with its complaints about dropped cycles, and the server then stops in mid-write.
    QString m_log;
    int m_periodFrames;
};

// A client with one MIDI input "<client>:midi_in" that counts what arrives and stamps the
// cycle that took the latest message.
class JackMidiPeer {
public:
    explicit JackMidiPeer(const char* clientName = "tonkelin-bench-peer");
    ~JackMidiPeer();

    bool openMidiInput();
    std::uint64_t midiCount() const { return m_midiCount.load(); }
    // When the cycle that took the last message began: steady clock, ns.
    std::int64_t lastMidiArrivalNs() const { return m_lastMidiArrivalNs.load(); }
    // The same moment on JACK's own clock (jack_get_time(), µs), and the first message's.
    std::uint64_t lastMidiArrivalJackUs() const { return m_lastMidiArrivalJackUs.load(); }
    std::uint64_t firstMidiArrivalJackUs() const { return m_firstMidiArrivalJackUs.load(); }
    // The first bytes of the first message, most significant first (0 before any).
    std::uint32_t firstMessage() const { return m_firstMessage.load(); }
    void resetFirst();

private:
    static int process(jack_nframes_t frames, void* self);

    jack_client_t* m_client = nullptr;
    jack_port_t* m_midiInput = nullptr;
    std::atomic<std::uint64_t> m_midiCount{0};
    std::atomic<std::int64_t> m_lastMidiArrivalNs{0};
    std::atomic<std::uint64_t> m_lastMidiArrivalJackUs{0};
    std::atomic<std::uint64_t> m_firstMidiArrivalJackUs{0};
    std::atomic<std::uint32_t> m_firstMessage{0};
};

// Waits up to `timeoutMs` for a port of that full name to exist on the default server.
bool waitForJackPort(const char* port, int timeoutMs);
// Connects two ports of other clients.
bool connectJackPorts(const char* source, const char* destination);

}  // namespace tonkelin::bench

// The benchmarks' sources name these as the test suite's peers of the same kind.
namespace tonkelin::test {
using JackTestServer = bench::JackServer;
using JackGraph = bench::JackMidiPeer;
}  // namespace tonkelin::test
