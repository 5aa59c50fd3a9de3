#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>

#include <sys/types.h>

namespace tonkelin::test {

// A PulseAudio server of the test's own with one null sink, "test", in a runtime directory of
// its own (no user's configuration, no other server's socket), made the server of this
// process. It can be killed, as a crash does, and started again on the same socket. Stopped
// by its process id.
class PulseTestServer {
public:
    PulseTestServer();
    ~PulseTestServer();

    static bool installed();
    // Starts the server and waits until it answers; on failure `error` says why.
    bool start(QString* error);
    // SIGKILL, and waited for.
    void kill();
    void stop();

    // The number of playback streams on the server; -1 when it does not answer.
    int streams() const;

private:
    QProcessEnvironment environment() const;

    QTemporaryDir m_dir;
    QString m_socket;
    std::unique_ptr<QProcess> m_process;
};

// parec on the null sink's monitor, read on a thread of its own from the start (a recorder
// left unread holds up the sink): the loudest sample heard since the last look.
class PulseListener {
public:
    // The monitor source it records; PulseTestServer's sink's by default.
    explicit PulseListener(QString monitor = QStringLiteral("test.monitor"))
        : m_monitor(std::move(monitor)) {}
    ~PulseListener();
    bool start();
    void stop();
    // Waits up to `timeoutMs` for a sample at least `level` (of 32767) to arrive after this
    // call; returns the loudest heard.
    int waitForLevel(int level, int timeoutMs);
    // The loudest sample that arrives over the next `ms`.
    int loudestFor(int ms);

private:
    void read();

    QString m_monitor;
    pid_t m_pid = -1;
    int m_fd = -1;
    std::thread m_reader;
    std::atomic<int> m_loudest{0};
};

// What the tests that listen at a null sink take as a sound: -40 dBFS, far above the sink's
// silence and the synthesizer's effects' trace, far below the attack of a note of any General
// MIDI SoundFont Debian ships; and how long they wait for a note, and for the sound server to
// come back.
inline constexpr int kLoud = 328;
inline constexpr int kHearTimeoutMs = 10000;
inline constexpr int kBackTimeoutMs = 30000;

// Why the built-in synthesizer cannot play at a sound server here (no General MIDI SoundFont,
// or no FluidSynth library); empty when it can.
QString whyNoBuiltInSynthesizer();

// Presses the computer key `key` on the key button `button`, listens for a sound until it
// comes or kHearTimeoutMs has passed, and lets the key go: the loudest sample heard.
int levelOfKeyPress(PulseListener& ear, QWidget* button, Qt::Key key);

}  // namespace tonkelin::test
