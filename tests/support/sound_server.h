#pragma once

// A sound server of a benchmark's or a test's own: PulseAudio, or PipeWire with WirePlumber
// and pipewire-pulse as the Debian desktop runs them. Either has a null sink at 48 kHz (read
// back through its monitor, kMonitor, with the PulseAudio API), lives in a runtime directory
// of its own with no user configuration, and logs to files from which the underruns of its
// playback streams are counted.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tonkelin::test {

class SoundServer {
public:
    enum class Kind { PulseAudio, PipeWire };

    static constexpr const char* kSink = "null-sink";
    static constexpr const char* kMonitor = "null-sink.monitor";
    // The program that benchmarks and tests read kMonitor with, as the graph names its node.
    static constexpr const char* kRecorder = "parec";

    // "pulseaudio" or "pipewire".
    static std::optional<Kind> kindNamed(const std::string& name);
    // The programs the server needs.
    static std::vector<std::string> tools(Kind kind);

    // `dir` becomes the runtime directory, the home and the configuration directory of
    // this process and the processes it starts.
    SoundServer(Kind kind, std::string dir);
    // stop().
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Starts the server and points PULSE_SERVER at it; false, and why, when it does not
    // come up.
    bool start(std::string* why);
    // Stops every process it started, the last one first, by SIGTERM, and waits for each; it
    // can be started again in the same directory.
    void stop();
    // "PulseAudio" or "PipeWire".
    const char* name() const;
    // Underruns the server logged so far, each once: PulseAudio's "Underrun on ..." and
    // "Implicit underrun of ..." lines; pipewire-pulse's UNDERFLOW messages to the client
    // (the cycles of one underrun after its first are not counted again), and the PipeWire
    // daemon's cycles that a client did not finish in time ("client too slow", once per
    // cycle whatever the number of clients) or that its driver found late ("XRun"). Cycles
    // that only the recorder of the monitor finished late are left out: they are the
    // listening's, not the playing's.
    int underruns() const;
    // Those left out: the PipeWire daemon's cycles that only kRecorder (with the sink, which
    // waits for it) finished late.
    int recorderLateCycles() const;
    const std::string& log() const { return m_log; }
    // The processes of the server (and its session manager and bus), for their CPU time.
    const std::vector<pid_t>& processes() const { return m_pids; }
    // The PipeWire daemon's own log (PipeWire only).
    const std::string& daemonLog() const { return m_daemonLog; }

    // Late cycles in a PipeWire daemon's log: those some node other than the recorder and the
    // sink finished late, and those only the recorder did.
    struct LateCycles {
        int played = 0;
        int recorders = 0;
    };
    static LateCycles countLateCycles(const std::string& log);

private:
    bool startPulseAudio(std::string* why);
    bool startPipeWire(std::string* why);
    pid_t launch(const std::vector<std::string>& argv);

    Kind m_kind;
    std::string m_dir;
    std::string m_log;
    std::string m_daemonLog;
    std::vector<pid_t> m_pids;
};

}  // namespace tonkelin::test
