#include "tests/support/sound_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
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
            node.name      = null-sink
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

// The default sink as the PulseAudio API sees it; "" when it does not answer.
std::string defaultSink(const std::string& dir) {
    const std::string path = dir + "/default-sink";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return {};
    const pid_t pid = spawn({"pactl", "get-default-sink"}, -1, fd);
    close(fd);
    if (!waitForExit(pid, kStartMs)) stop(pid, SIGTERM, kStopMs);
    std::ifstream file(path);
    std::string sink;
    std::getline(file, sink);
    return sink;
}

// The node a "client too slow" line of the PipeWire daemon names, without its id: "parec"
// for "(parec-42) client too slow!".
std::string lateNode(const std::string& line) {
    const std::size_t open = line.find(") client too slow");
    const std::size_t start = line.rfind('(', open);
    const std::size_t dash = line.rfind('-', open);
    if (open == std::string::npos || start == std::string::npos || dash == std::string::npos ||
        dash < start)
        return {};
    return line.substr(start + 1, dash - start - 1);
}

}  // namespace

SoundServer::LateCycles SoundServer::countLateCycles(const std::string& log) {
    // At the start of each cycle, the daemon names every node of the graph that had not
    // finished the cycle before, with that cycle's position: so one line per late node.
    std::ifstream file(log);
    std::string line;
    std::map<std::string, std::set<std::string>> lateNodes;  // by cycle
    while (std::getline(file, line)) {
        if (line.find("client too slow") == std::string::npos) continue;
        const std::size_t pos = line.find(" pos:");
        const std::string cycle =
            pos == std::string::npos ? line : line.substr(pos, line.find(' ', pos + 1) - pos);
        lateNodes[cycle].insert(lateNode(line));
    }
    LateCycles late;
    for (const auto& [cycle, nodes] : lateNodes) {
        // The sink, at the end of the graph, waits for the recorder of its monitor: named
        // with it, it was late for the recorder's sake.
        const bool recorders = nodes.count(kRecorder) != 0 &&
                               std::all_of(nodes.begin(), nodes.end(), [](const std::string& n) {
                                   return n == kRecorder || n == kSink;
                               });
        ++(recorders ? late.recorders : late.played);
    }
    return late;
}

std::optional<SoundServer::Kind> SoundServer::kindNamed(const std::string& name) {
    if (name == "pulseaudio") return Kind::PulseAudio;
    if (name == "pipewire") return Kind::PipeWire;
    return std::nullopt;
}

std::vector<std::string> SoundServer::tools(Kind kind) {
    if (kind == Kind::PulseAudio) return {"pulseaudio"};
    return {"pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon", "pactl"};
}

SoundServer::SoundServer(Kind kind, std::string dir)
    : m_kind(kind),
      m_dir(std::move(dir)),
      m_log(m_dir + "/sound-server.log"),
      m_daemonLog(m_dir + "/pipewire.log") {
    setenv("HOME", m_dir.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_dir + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (m_dir + "/state").c_str(), 1);
    unsetenv("PIPEWIRE_REMOTE");
    unsetenv("PULSE_SERVER");
}

SoundServer::~SoundServer() {
    stop();
}

void SoundServer::stop() {
    for (auto pid = m_pids.rbegin(); pid != m_pids.rend(); ++pid)
        test::stop(*pid, SIGTERM, kStopMs);
    m_pids.clear();
    // A socket left behind would be taken for the next start's.
    for (const char* socket : {"/native", "/bus", "/pipewire-0", "/pulse/native"}) {
        std::error_code error;
        std::filesystem::remove(m_dir + socket, error);
    }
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
            std::string("module-null-sink sink_name=") + kSink + " rate=48000", "-L",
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
    std::ofstream(fragments / "null-sink.conf") << kPipeWireNullSink;

    // WirePlumber does not run without a session bus: a private one, for this run only.
    const std::string bus = m_dir + "/bus";
    launch({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus});
    if (!waitForPath(bus, kStartMs)) {
        *why = "dbus-daemon did not open its socket";
        return false;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus).c_str(), 1);

    // Informational messages of the daemon name the cycles a client was too slow for.
    launch({"env", "PIPEWIRE_DEBUG=3", "PIPEWIRE_LOG=" + m_daemonLog, "pipewire"});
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
    // The session manager is up once it has made the null sink the default: from then on it
    // links new streams.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
    while (defaultSink(m_dir) != kSink) {
        if (std::chrono::steady_clock::now() >= end) {
            *why = "WirePlumber did not make the null sink the default";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

int SoundServer::underruns() const {
    if (m_kind == Kind::PulseAudio) return countLines(m_log, "nderrun", "end of underrun");
    return countLines(m_log, "UNDERFLOW", "") + countLateCycles(m_daemonLog).played +
           countLines(m_daemonLog, "XRun", "");
}

int SoundServer::recorderLateCycles() const {
    if (m_kind == Kind::PulseAudio) return 0;
    return countLateCycles(m_daemonLog).recorders;
}

}  // namespace tonkelin::test
