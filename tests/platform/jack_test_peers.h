#pragma once

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

namespace tonkelin::test {

// A JACK server of the test's own: the dummy driver under a name no other server on the
// machine uses (or the one given), made the default server of this process and of the processes it
// starts. It is stopped by its process id.
class JackTestServer {
public:
    explicit JackTestServer(QString name = {});
    ~JackTestServer();

    static bool installed();
    // Starts the server and waits until clients can connect; on failure `error` says why.
    bool start(QString* error);
    void stop();
    const QString& name() const { return m_name; }

private:
    QProcess m_process;
    QString m_name;
};

// jack_midi_dump on the test server: a MIDI input port "<client>:input" that prints every
// message it receives.
class JackMidiMonitor {
public:
    ~JackMidiMonitor();

    static bool installed();
    bool start(const QString& client, QString* error);
    void stop();
    QString port() const { return m_client + ":input"; }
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
    JackGraph();
    ~JackGraph();
    bool isOpen() const { return m_client != nullptr; }

    QStringList ports(const char* namePattern, const char* typePattern, unsigned long flags) const;
    QStringList connections(const QString& port) const;
    bool waitForPort(const QString& port, int timeoutMs = 5000) const;

    // Connects `source` to our audio input and returns the peak level heard since the last
    // call of peak() (or since listening began).
    bool listenTo(const QString& source);
    float takePeak();

    // A MIDI input "tonkelin-test-graph:midi_in" that keeps every message, however many
    // arrive in one cycle (jack_midi_dump keeps at most 127).
    bool openMidiInput();
    QStringList waitForMidi(int count, int timeoutMs = 5000);
    // MIDI messages received so far, and when the cycle that took the last one began
    // (steady clock, ns).
    std::uint64_t midiCount() const { return m_midiCount.load(); }
    std::int64_t lastMidiArrivalNs() const { return m_lastMidiArrivalNs.load(); }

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
};

}  // namespace tonkelin::test
