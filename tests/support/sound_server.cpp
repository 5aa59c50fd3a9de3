#include "tests/support/sound_server.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/spawn.h"

namespace tonkelin::test {

namespace {

constexpr int kStartMs = 10000;
constexpr int kStopMs = 10000;

// The null sink as a PipeWire configuration fragment: a node of its own, there from the
// start, which the session manager makes the default sink.
constexpr const char* kPipeWireNullSink = R"(context.objects = [
    { factory = adapter
        args = {
            factory.name   = support.null-audio-sink
            node.name      = bench
            media.class    = Audio/Sink
            audio.rate     = 48000
            audio.position = [ FL FR ]
            object.linger  = true
        }
    }
]
)";

bool waitForPath(const std::string& path, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (access(path.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Lines of `log` that contain `mark` and none of `unless`.
int countLines(const std::string& log, const std::string& mark, const std::string& unless) {
    std::ifstream file(log);
    std::string line;
    int count = 0;
    while (std::getline(file, line)) {
        count += line.find(mark) != std::string::npos &&
                 (unless.empty() || line.find(unless) == std::string::npos);
    }
    return count;
}

}  // namespace

std::optional<SoundServer::Kind> SoundServer::kindNamed(const std::string& name) {
    if (name == "pulseaudio") return Kind::PulseAudio;
    if (name == "pipewire") return Kind::PipeWire;
    return std::nullopt;
}

std::vector<std::string> SoundServer::tools(Kind kind) {
    if (kind == Kind::PulseAudio) return {"pulseaudio"};
    return {"pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon"};
}

SoundServer::SoundServer(Kind kind, std::string dir)
    : m_kind(kind), m_dir(std::move(dir)), m_log(m_dir + "/sound-server.log") {
    setenv("HOME", m_dir.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_dir + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (m_dir + "/state").c_str(), 1);
    unsetenv("PIPEWIRE_REMOTE");
    unsetenv("PULSE_SERVER");
}

SoundServer::~SoundServer() {
    for (auto pid = m_pids.rbegin(); pid != m_pids.rend(); ++pid) stop(*pid, SIGTERM, kStopMs);
}

const char* SoundServer::name() const {
    return m_kind == Kind::PulseAudio ? "PulseAudio" : "PipeWire";
}

pid_t SoundServer::launch(const std::vector<std::string>& argv) {
    const pid_t pid = spawn(argv);
    if (pid > 0) m_pids.push_back(pid);
    return pid;
}

bool SoundServer::start(std::string* why) {
    return m_kind == Kind::PulseAudio ? startPulseAudio(why) : startPipeWire(why);
}

bool SoundServer::startPulseAudio(std::string* why) {
    const std::string socket = m_dir + "/native";
    launch({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
            "--log-level=debug", "--log-target=file:" + m_log, "-L",
            "module-null-sink sink_name=bench rate=48000", "-L",
            "module-native-protocol-unix auth-anonymous=1 socket=" + socket});
    if (!waitForPath(socket, kStartMs)) {
        *why = "PulseAudio did not open its socket";
        return false;
    }
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    return true;
}

bool SoundServer::startPipeWire(std::string* why) {
    const std::filesystem::path fragments =
        std::filesystem::path(m_dir) / "config" / "pipewire" / "pipewire.conf.d";
    std::error_code error;
    std::filesystem::create_directories(fragments, error);
    std::ofstream(fragments / "bench-null-sink.conf") << kPipeWireNullSink;

    // WirePlumber does not run without a session bus: a private one, for this run only.
    const std::string bus = m_dir + "/bus";
    launch({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus});
    if (!waitForPath(bus, kStartMs)) {
        *why = "dbus-daemon did not open its socket";
        return false;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus).c_str(), 1);

    launch({"pipewire"});
    if (!waitForPath(m_dir + "/pipewire-0", kStartMs)) {
        *why = "pipewire did not open its socket";
        return false;
    }
    launch({"wireplumber"});
    // Informational messages of pipewire-pulse name each stream's buffer and each underflow.
    launch({"env", "PIPEWIRE_DEBUG=3", "PIPEWIRE_LOG=" + m_log, "pipewire-pulse"});
    const std::string socket = m_dir + "/pulse/native";
    if (!waitForPath(socket, kStartMs)) {
        *why = "pipewire-pulse did not open its socket";
        return false;
    }
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    return true;
}

int SoundServer::underruns() const {
    if (m_kind == Kind::PulseAudio) return countLines(m_log, "nderrun", "end of underrun");
    return countLines(m_log, "UNDERFLOW", "");
}

}  // namespace tonkelin::test
