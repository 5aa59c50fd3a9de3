// Key to sound on a desktop whose sound server speaks the PulseAudio API, side by side in one
// run: a key pressed on the X server (XTEST) to the first loud sample read back from the
// sound server's null sink (parec on its monitor). Tonkelin with its built-in synthesizer,
// against jack-keyboard playing into `fluidsynth -a pulseaudio` at its defaults with the same
// SoundFont. The sound server (PulseAudio, or PipeWire with pipewire-pulse), the X server and
// (for the peers' MIDI) a JACK server at 128 frames are the benchmark's own. The sound
// server's underruns are counted from its logs (apart, on PipeWire, the cycles that only the
// recorder of the monitor finished late: the listening's, not the playing's).
//
// On PipeWire, two more rows: Tonkelin started under pw-jack (PipeWire's JACK face, without a
// JACK MIDI input), and FluidSynth tuned by hand, `pw-jack fluidsynth -a jack` at
// PIPEWIRE_LATENCY=128/48000 with its ports linked to the sink, played by jack-keyboard
// under pw-jack.
//
//   [TONKELIN_BENCH_PROGRAM=another build of tonkelin]
//   pulse_key_bench [presses per block] [blocks] [pulseaudio|pipewire]
//                                                    (default 25, 2, pulseaudio)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/x_display.h"
#include "platform/midi/fluidsynth/fluidsynth_engine.h"
#include "platform/midi/fluidsynth/soundfont_locator.h"
#include "tests/support/first_readable_file.h"
#include "tests/support/jack_test_peers.h"
#include "tests/support/sound_server.h"
#include "tests/support/spawn.h"

using namespace tonkelin;
using namespace tonkelin::bench;
using namespace tonkelin::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 48000;
// -40 dBFS: well above the silence of a null sink, well below any note's attack.
constexpr int kLoud = 328;
constexpr std::uint32_t kKeysymZ = 0x7a;

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

// Reads the monitor of the null sink and stamps loud samples: when each arrived, taken
// back by the samples that came after it in the same read.
class Listener {
public:
    // `latencyMs`: how much the monitor may hold before it hands samples on. One
    // millisecond asks the graph for its smallest period; a long one leaves its pace alone.
    explicit Listener(int latencyMs = 1) : m_latencyMs(latencyMs) {}
    bool start() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        m_pid = spawn({"parec", std::string("--device=") + SoundServer::kMonitor, "--format=s16le",
                       "--channels=1", "--rate=" + std::to_string(kRate),
                       "--latency-msec=" + std::to_string(m_latencyMs), "--raw"},
                      -1, fds[1]);
        ::close(fds[1]);
        m_fd = fds[0];
        m_thread = std::thread([this] { run(); });
        return m_pid > 0;
    }
    ~Listener() {
        stop(m_pid, SIGTERM, 5000);
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
    }
    // The moment of the first loud sample at or after `afterNs`, or 0.
    std::int64_t firstLoudAfter(std::int64_t afterNs) const {
        const std::int64_t at = m_firstLoud.load();
        return at >= afterNs ? at : 0;
    }
    void arm(std::int64_t atNs) {
        m_armedAt.store(atNs);
        m_firstLoud.store(0);
    }
    std::int64_t lastLoud() const { return m_lastLoud.load(); }
    bool receiving() const { return m_bytes.load() > 0; }

private:
    void run() {
        // A whole second: what one read takes in is taken to end at the moment of the read, so
        // a monitor that hands on long chunks must not leave part of one in the pipe.
        std::vector<std::int16_t> buffer(kRate);
        std::size_t pending = 0;  // a byte of a sample split across reads
        unsigned char carry = 0;
        for (;;) {
            unsigned char* bytes = reinterpret_cast<unsigned char*>(buffer.data());
            if (pending) bytes[0] = carry;
            const ssize_t got = read(m_fd, bytes + pending, buffer.size() * 2 - pending);
            if (got <= 0) return;
            const std::int64_t arrived = nowNs();
            m_bytes.fetch_add(got);
            const std::size_t total = pending + std::size_t(got);
            const std::size_t samples = total / 2;
            pending = total % 2;
            if (pending) carry = bytes[total - 1];
            for (std::size_t i = 0; i < samples; ++i) {
                if (std::abs(int(buffer[i])) < kLoud) continue;
                const std::int64_t at = arrived - std::int64_t(double(samples - i) * 1e9 / kRate);
                m_lastLoud.store(at);
                if (m_firstLoud.load() == 0 && at >= m_armedAt.load()) m_firstLoud.store(at);
            }
        }
    }

    int m_latencyMs;
    pid_t m_pid = -1;
    int m_fd = -1;
    std::thread m_thread;
    std::atomic<std::int64_t> m_armedAt{0};
    std::atomic<std::int64_t> m_firstLoud{0};
    std::atomic<std::int64_t> m_lastLoud{0};
    std::atomic<std::int64_t> m_bytes{0};
};

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Waits until the sink has been quiet for `quietMs`, up to `timeoutMs`.
bool waitForQuiet(const Listener& ear, int quietMs, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        if (nowNs() - ear.lastLoud() > std::int64_t(quietMs) * 1000000) return true;
        sleepMs(5);
    }
    return false;
}

// One press: key down, the first loud sample after it, key up. Milliseconds, or -1.
double press(XDisplay& x, Listener& ear, std::uint8_t key, int timeoutMs = 2000) {
    const std::int64_t down = nowNs();
    ear.arm(down);
    x.key(key, true);
    std::int64_t heard = 0;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!(heard = ear.firstLoudAfter(down)) && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    sleepMs(30);
    x.key(key, false);
    return heard ? double(heard - down) / 1e6 : -1.0;
}

struct Result {
    std::vector<double> ms;
    int missed = 0;
    int underruns = 0;
    // Cycles that only the monitor's recorder finished late (PipeWire), not in `underruns`.
    int recorderLate = 0;
};

// Presses the key in the window `presses` times once a first press sounds.
void measure(XDisplay& x, Listener& ear, xcb_window_t window, int presses,
             const SoundServer& server, Result& result) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> phase(0, 20);
    const std::uint8_t key = x.keycodeOf(kKeysymZ);
    x.focus(window);
    sleepMs(200);
    // The first press may come before the program's sound is ready.
    int tries = 0;
    while (tries < 20 && press(x, ear, key, 500) < 0) {
        ++tries;
        waitForQuiet(ear, 300, 5000);
    }
    std::fprintf(stderr, "pulse_key_bench: key code %d, sound after %d silent presses\n", key,
                 tries);
    const int before = server.underruns();
    const int recorderBefore = server.recorderLateCycles();
    for (int i = 0; i < presses; ++i) {
        waitForQuiet(ear, 300, 10000);
        sleepMs(phase(random));
        const double ms = press(x, ear, key);
        std::fprintf(stderr, "%.1f ms\n", ms);
        if (ms < 0)
            ++result.missed;
        else
            result.ms.push_back(ms);
    }
    waitForQuiet(ear, 300, 10000);
    result.underruns += server.underruns() - before;
    result.recorderLate += server.recorderLateCycles() - recorderBefore;
}

// The peer's command-line shell reads commands from a pipe kept open while it plays.
struct CommandLinePeer {
    pid_t synth = -1;
    int commands = -1;
    void end() {
        if (commands >= 0) ::close(commands);
        if (synth > 0 && !waitForExit(synth, 10000)) stop(synth, SIGTERM, 10000);
        synth = -1;
        commands = -1;
    }
};

CommandLinePeer startFluidSynth(const std::vector<std::string>& argv) {
    int commands[2];
    if (pipe2(commands, O_CLOEXEC) != 0) return {};
    CommandLinePeer peer{spawn(argv, -1, -1, commands[0]), commands[1]};
    ::close(commands[0]);
    return peer;
}

// The exit status of `argv`, run to its end (up to `timeoutMs`); -1 when it did not end.
int exitStatus(const std::vector<std::string>& argv, int timeoutMs) {
    const pid_t pid = spawn(argv);
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        sleepMs(5);
    }
    stop(pid, SIGTERM, 1000);
    return -1;
}

// Links two PipeWire ports by name, waiting up to `timeoutMs` for them to appear. A link that
// is there already (the session manager's) counts.
bool pwLink(const std::string& from, const std::string& to, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        if (exitStatus({"pw-link", from, to}, 5000) == 0) return true;
        if (exitStatus(
                {"sh", "-c", "pw-link -l | grep -A4 -xF '" + from + "' | grep -qF '" + to + "'"},
                5000) == 0)
            return true;
        sleepMs(100);
    } while (Clock::now() < end);
    return false;
}

// CPU time of the processes so far, in seconds (all their threads).
double cpuSeconds(const std::vector<pid_t>& pids) {
    double ticks = 0;
    for (pid_t pid : pids) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The fields after the command's name, which is in parentheses: utime is the 12th,
        // stime the 13th.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        for (int i = 1; i <= 13 && fields >> field; ++i) {
            if (i >= 12) ticks += std::stod(field);
        }
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// Per cent of one core the processes take over `seconds`.
double cpuPercent(const std::vector<pid_t>& pids, int seconds) {
    const double before = cpuSeconds(pids);
    const auto start = Clock::now();
    sleepMs(seconds * 1000);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return 100.0 * (cpuSeconds(pids) - before) / wall;
}

struct Row {
    const char* name;
    // One block of presses into `result`.
    std::function<void(Result& result)> play;
    Result result;
};

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const int presses = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
    const int blocks = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    const std::optional<SoundServer::Kind> kind =
        SoundServer::kindNamed(argc > 3 ? argv[3] : "pulseaudio");
    if (!kind) {
        std::fprintf(stderr, "pulse_key_bench: the sound server is pulseaudio or pipewire\n");
        return 2;
    }
    const bool pipeWire = *kind == SoundServer::Kind::PipeWire;
    std::vector<std::string> tools = SoundServer::tools(*kind);
    tools.insert(tools.end(), {"parec", "fluidsynth", "jack-keyboard"});
    if (pipeWire) tools.insert(tools.end(), {"pw-jack", "pw-link"});
    for (const std::string& tool : tools) {
        if (QStandardPaths::findExecutable(QString::fromStdString(tool)).isEmpty()) {
            std::printf("pulse_key_bench: %s is not installed (scripts/bench.sh installs it)\n",
                        tool.c_str());
            return 0;
        }
    }
    const std::string soundFont =
        firstReadableFile(soundFontCandidates(FluidSynthEngine::configuredSoundFont()),
                          FluidSynthEngine::isSoundFont);

    QTemporaryDir home;
    SoundServer server(*kind, home.path().toStdString());
    std::string why;
    if (!server.start(&why)) {
        std::fprintf(stderr, "pulse_key_bench: %s\n", why.c_str());
        return 1;
    }

    XDisplay x;
    if (!x.start("1280x800", &why)) {
        std::fprintf(stderr, "pulse_key_bench: %s\n", why.c_str());
        return 1;
    }
    auto earPtr = std::make_unique<Listener>();
    Listener& ear = *earPtr;
    if (!ear.start()) return 1;
    // PipeWire links the monitor once its session manager is up.
    for (int i = 0; i < 1500 && !ear.receiving(); ++i) sleepMs(10);
    if (!ear.receiving()) {
        std::fprintf(stderr, "pulse_key_bench: nothing from the sound server\n");
        return 1;
    }
    test::JackTestServer jack(128);
    QString jackWhy;
    if (!jack.start(&jackWhy)) {
        std::fprintf(stderr, "pulse_key_bench: no JACK server: %s\n", qPrintable(jackWhy));
        return 1;
    }
    const std::string jackName = jack.name().toStdString();
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_LOGGING_RULES", "qt.*=false", 1);
    setenv("JACK_DEFAULT_SERVER", jackName.c_str(), 1);

    // Tonkelin, started by `launcher` (empty, or pw-jack), played in its window.
    auto tonkelin = [&](std::vector<std::string> launcher) {
        return [&, launcher](Result& result) {
            std::vector<std::string> command = launcher;
            const char* copy = std::getenv("TONKELIN_BENCH_PROGRAM");
            command.push_back(copy != nullptr ? copy : TONKELIN_PROGRAM);
            // As on a desktop without a JACK server; under pw-jack, PipeWire's JACK face.
            if (launcher.empty()) {
                setenv("JACK_DEFAULT_SERVER", "tonkelin-bench-absent", 1);
            } else {
                unsetenv("JACK_DEFAULT_SERVER");
            }
            const pid_t program = spawn(command);
            setenv("JACK_DEFAULT_SERVER", jackName.c_str(), 1);
            if (auto mapped = x.waitForMap(20000)) {
                measure(x, ear, mapped->window, presses, server, result);
                x.close(mapped->window);
            }
            if (!waitForExit(program, 10000)) stop(program, SIGTERM, 10000);
        };
    };
    std::vector<Row> rows;
    rows.push_back({"Tonkelin, built-in synthesizer", tonkelin({}), {}});
    if (pipeWire) rows.push_back({"Tonkelin under pw-jack", tonkelin({"pw-jack"}), {}});
    // jack-keyboard into FluidSynth's command line, both at their defaults.
    rows.push_back({"jack-keyboard into fluidsynth -a pulseaudio",
                    [&](Result& result) {
                        CommandLinePeer synth = startFluidSynth(
                            {"fluidsynth", "-a", "pulseaudio", "-m", "jack", soundFont});
                        const pid_t keyboard = spawn({"jack-keyboard"});
                        const auto mapped = x.waitForMap(20000);
                        const test::JackGraph graph("tonkelin-bench-link");
                        if (mapped && graph.waitForPort("fluidsynth-midi:midi_00", 20000) &&
                            graph.connect("jack-keyboard:midi_out", "fluidsynth-midi:midi_00")) {
                            measure(x, ear, mapped->window, presses, server, result);
                        } else {
                            std::fprintf(stderr, "pulse_key_bench: the peers did not come up\n");
                            result.missed += presses;
                        }
                        if (mapped) x.close(mapped->window);
                        if (!waitForExit(keyboard, 10000)) stop(keyboard, SIGTERM, 10000);
                        synth.end();
                    },
                    {}});
    if (pipeWire) {
        // The same two on PipeWire's JACK face at a small quantum, linked by hand.
        rows.push_back(
            {"pw-jack fluidsynth -a jack, 128/48000",
             [&](Result& result) {
                 setenv("PIPEWIRE_LATENCY", "128/48000", 1);
                 unsetenv("JACK_DEFAULT_SERVER");
                 CommandLinePeer synth = startFluidSynth(
                     {"pw-jack", "fluidsynth", "-a", "jack", "-m", "jack", soundFont});
                 const pid_t keyboard = spawn({"pw-jack", "jack-keyboard"});
                 unsetenv("PIPEWIRE_LATENCY");
                 setenv("JACK_DEFAULT_SERVER", jackName.c_str(), 1);
                 const auto mapped = x.waitForMap(20000);
                 if (mapped && pwLink("fluidsynth-midi:left", "null-sink:playback_FL", 20000) &&
                     pwLink("fluidsynth-midi:right", "null-sink:playback_FR", 5000) &&
                     pwLink("jack-keyboard:midi_out", "fluidsynth-midi:midi_00", 20000)) {
                     measure(x, ear, mapped->window, presses, server, result);
                 } else {
                     std::fprintf(stderr, "pulse_key_bench: the tuned peers did not come up\n");
                     result.missed += presses;
                 }
                 if (mapped) x.close(mapped->window);
                 if (!waitForExit(keyboard, 10000)) stop(keyboard, SIGTERM, 10000);
                 synth.end();
             },
             {}});
    }
    for (int block = 0; block < blocks; ++block) {
        for (Row& row : rows) {
            std::fprintf(stderr, "pulse_key_bench: %s, block %d\n", row.name, block + 1);
            row.play(row.result);
        }
    }
    // What the desktop pays while nothing plays (PipeWire): the CPU of the sound server and
    // the program together over kIdleSeconds, nothing playing, with Tonkelin's window
    // inactive and the pointer away from it, then active; against FluidSynth at its
    // defaults. The monitor is not recorded meanwhile, as its own small period would set the
    // graph's pace. Then the first key after the window becomes active, heard through a
    // monitor that leaves the graph's pace alone.
    constexpr int kIdleSeconds = 10;
    constexpr int kFirstNotes = 5;
    double idleInactive = -1, idleActive = -1, idlePeer = -1;
    Result firstNotes;
    if (pipeWire) {
        x.movePointer(0, 0);
        setenv("JACK_DEFAULT_SERVER", "tonkelin-bench-absent", 1);
        const char* copy = std::getenv("TONKELIN_BENCH_PROGRAM");
        const pid_t program = spawn({copy != nullptr ? copy : TONKELIN_PROGRAM});
        setenv("JACK_DEFAULT_SERVER", jackName.c_str(), 1);
        if (auto mapped = x.waitForMap(20000)) {
            Result ready;
            measure(x, ear, mapped->window, 1, server, ready);
            earPtr.reset();
            std::vector<pid_t> processes = server.processes();
            processes.push_back(program);
            x.focusNothing();
            // The stream rests a while after the window stops being active.
            sleepMs(4000);
            idleInactive = cpuPercent(processes, kIdleSeconds);
            x.focus(mapped->window);
            sleepMs(1000);
            idleActive = cpuPercent(processes, kIdleSeconds);

            Listener slowEar(200);
            slowEar.start();
            for (int i = 0; i < 1500 && !slowEar.receiving(); ++i) sleepMs(10);
            const std::uint8_t key = x.keycodeOf(kKeysymZ);
            for (int i = 0; i < kFirstNotes; ++i) {
                x.focusNothing();
                sleepMs(4000);
                x.focus(mapped->window);
                // A hand going from the mouse to the keys takes far longer.
                sleepMs(100);
                const double ms = press(x, slowEar, key);
                std::fprintf(stderr, "first note after the window became active: %.1f ms\n", ms);
                if (ms < 0)
                    ++firstNotes.missed;
                else
                    firstNotes.ms.push_back(ms);
                waitForQuiet(slowEar, 300, 10000);
            }
            x.close(mapped->window);
        }
        if (!waitForExit(program, 10000)) stop(program, SIGTERM, 10000);

        CommandLinePeer synth = startFluidSynth({"fluidsynth", "-a", "pulseaudio", soundFont});
        sleepMs(4000);
        std::vector<pid_t> processes = server.processes();
        processes.push_back(synth.synth);
        idlePeer = cpuPercent(processes, kIdleSeconds);
        synth.end();
    }

    if (const char* keep = std::getenv("TONKELIN_BENCH_KEEP_LOG")) {
        std::error_code error;
        std::filesystem::copy_file(server.log(), keep,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (pipeWire) {
            std::filesystem::copy_file(server.daemonLog(), std::string(keep) + ".pipewire",
                                       std::filesystem::copy_options::overwrite_existing, error);
        }
    }

    const char* through = pipeWire ? "PipeWire (WirePlumber, pipewire-pulse)" : "PulseAudio";
    std::printf("key to first loud sample through %s (null sink), %d presses each, SoundFont %s\n",
                through, presses * blocks, soundFont.c_str());
    std::printf("%-44s %8s %8s %8s %6s %9s %9s\n", "", "median", "p90", "min", "missed",
                "underruns", "recorder's");
    for (const Row& row : rows) {
        const Result& r = row.result;
        std::printf("%-44s %6.1fms %6.1fms %6.1fms %6d %9d %9d\n", row.name, percentile(r.ms, 0.5),
                    percentile(r.ms, 0.9), percentile(r.ms, 0.0), r.missed, r.underruns,
                    r.recorderLate);
    }
    const Result& ours = rows.front().result;
    const Result& defaults = pipeWire ? rows[2].result : rows[1].result;
    const double peer = percentile(defaults.ms, 0.5);
    const double median = percentile(ours.ms, 0.5);
    if (peer > 0) std::printf("ratio of the medians, Tonkelin / peers: %.2f\n", median / peer);
    // The rows of the README's table.
    if (!pipeWire) {
        std::printf(
            "| key to first sound through %s (null sink; %d presses each; underruns "
            "the sound server logged) | Tonkelin %.1f ms (p90 %.1f, %d underruns); "
            "jack-keyboard into `fluidsynth -a pulseaudio` %.1f ms (p90 %.1f, %d underruns): "
            "ratio %.2f | ratio <= 1.0 |\n",
            through, presses * blocks, median, percentile(ours.ms, 0.9), ours.underruns, peer,
            percentile(defaults.ms, 0.9), defaults.underruns, peer > 0 ? median / peer : 0.0);
        return 0;
    }
    const Result& tuned = rows[3].result;
    const double tunedMedian = percentile(tuned.ms, 0.5);
    auto shown = [](const Result& r) {
        char text[128];
        std::snprintf(text, sizeof text, "%.1f ms (p90 %.1f, %d underruns, recorder %d)",
                      percentile(r.ms, 0.5), percentile(r.ms, 0.9), r.underruns, r.recorderLate);
        return std::string(text);
    };
    for (const Row* row : {&rows[0], &rows[1]}) {
        const double m = percentile(row->result.ms, 0.5);
        std::printf(
            "| key to first sound through %s (null sink; %d presses each; underruns the server "
            "logged, and apart the cycles only the monitor's recorder finished late): %s | %s; "
            "tuned `pw-jack fluidsynth -a jack` at 128/48000 %s: ratio %.2f; "
            "`fluidsynth -a pulseaudio` at its defaults %s: ratio %.2f | ratio to the tuned peer "
            "<= 1.0 and to the defaults <= 0.3; underruns <= the tuned peer's |\n",
            through, presses * blocks, row->name, shown(row->result).c_str(), shown(tuned).c_str(),
            tunedMedian > 0 ? m / tunedMedian : 0.0, shown(defaults).c_str(),
            peer > 0 ? m / peer : 0.0);
    }
    std::printf(
        "CPU of the sound server and the program over %d s, nothing playing: Tonkelin, "
        "window inactive %.2f %%, window active %.2f %%; fluidsynth -a pulseaudio %.2f %%\n",
        kIdleSeconds, idleInactive, idleActive, idlePeer);
    std::printf(
        "first key after the window becomes active (%d times, 100 ms after): median %.1f "
        "ms, max %.1f ms, missed %d\n",
        kFirstNotes, percentile(firstNotes.ms, 0.5), percentile(firstNotes.ms, 1.0),
        firstNotes.missed);
    std::printf(
        "| CPU of the sound server and the program together over %d s, nothing playing "
        "(PipeWire) | Tonkelin with its window inactive %.2f %% of one core, active %.2f %%; "
        "`fluidsynth -a pulseaudio` at its defaults %.2f %% | inactive <= FluidSynth's |\n",
        kIdleSeconds, idleInactive, idleActive, idlePeer);
    std::printf(
        "| first key to sound 100 ms after the window becomes active again, the stream having "
        "rested (PipeWire; %d times) | median %.1f ms, max %.1f ms, against %.1f ms for the "
        "others | within 2 ms of the others |\n",
        kFirstNotes, percentile(firstNotes.ms, 0.5), percentile(firstNotes.ms, 1.0), median);
    return 0;
}
