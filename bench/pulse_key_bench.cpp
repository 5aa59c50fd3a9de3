// Key to sound on a desktop whose sound server speaks the PulseAudio API, side by side in one
// run: a key pressed on the X server (XTEST) to the first loud sample read back from the
// sound server's null sink (parec on its monitor). Tonkelin with its built-in synthesizer,
// against jack-keyboard playing into `fluidsynth -a pulseaudio` at its defaults with the same
// SoundFont. The sound server (PulseAudio, or PipeWire with pipewire-pulse), the X server and
// (for the peers' MIDI) a JACK server at 128 frames are the benchmark's own. The sound
// server's underruns are counted from its log.
//
//   pulse_key_bench [presses per block] [blocks] [pulseaudio|pipewire]
//                                                    (default 25, 2, pulseaudio)
#include <fcntl.h>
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
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/x_display.h"
#include "platform/midi/fluidsynth/fluidsynth_engine.h"
#include "platform/midi/fluidsynth/soundfont_locator.h"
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
    bool start() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        m_pid =
            spawn({"parec", std::string("--device=") + SoundServer::kMonitor, "--format=s16le",
                   "--channels=1", "--rate=" + std::to_string(kRate), "--latency-msec=1", "--raw"},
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
        std::vector<std::int16_t> buffer(4096);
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
}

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
    std::vector<std::string> tools = SoundServer::tools(*kind);
    tools.insert(tools.end(), {"parec", "fluidsynth", "jack-keyboard"});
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
    Listener ear;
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

    Result tonkelin, peers;
    for (int block = 0; block < blocks; ++block) {
        // Tonkelin as on a desktop without JACK: its built-in synthesizer on the sound server.
        setenv("JACK_DEFAULT_SERVER", "tonkelin-bench-absent", 1);
        const pid_t program = spawn({TONKELIN_PROGRAM});
        setenv("JACK_DEFAULT_SERVER", jackName.c_str(), 1);
        if (auto mapped = x.waitForMap(20000)) {
            measure(x, ear, mapped->window, presses, server, tonkelin);
            x.close(mapped->window);
        }
        if (!waitForExit(program, 10000)) stop(program, SIGTERM, 10000);

        // jack-keyboard into FluidSynth's command line, both at their defaults.
        // Its shell reads commands from a pipe kept open until the block ends.
        int commands[2];
        if (pipe2(commands, O_CLOEXEC) != 0) return 1;
        const pid_t synth =
            spawn({"fluidsynth", "-a", "pulseaudio", "-m", "jack", soundFont}, -1, -1, commands[0]);
        ::close(commands[0]);
        const pid_t keyboard = spawn({"jack-keyboard"});
        const auto mapped = x.waitForMap(20000);
        const test::JackGraph graph("tonkelin-bench-link");
        if (mapped && graph.waitForPort("fluidsynth-midi:midi_00", 20000) &&
            graph.connect("jack-keyboard:midi_out", "fluidsynth-midi:midi_00")) {
            measure(x, ear, mapped->window, presses, server, peers);
        } else {
            std::fprintf(stderr, "pulse_key_bench: the peers did not come up\n");
        }
        if (mapped) x.close(mapped->window);
        if (!waitForExit(keyboard, 10000)) stop(keyboard, SIGTERM, 10000);
        ::close(commands[1]);
        if (!waitForExit(synth, 10000)) stop(synth, SIGTERM, 10000);
    }
    if (const char* keep = std::getenv("TONKELIN_BENCH_KEEP_LOG")) {
        std::error_code error;
        std::filesystem::copy_file(server.log(), keep,
                                   std::filesystem::copy_options::overwrite_existing, error);
    }

    // What the desktop's server is called in the row, and the ratio the row is held to:
    // through PipeWire, whose pulse layer grants the command line a longer buffer than it
    // asks for, Tonkelin is to sound clearly sooner.
    const bool pipeWire = *kind == SoundServer::Kind::PipeWire;
    const char* through = pipeWire ? "PipeWire (pipewire-pulse, WirePlumber)" : "PulseAudio";
    const char* goal = pipeWire ? "ratio <= 0.8" : "ratio <= 1.0";
    std::printf("key to first loud sample through %s (null sink), %d presses each, SoundFont %s\n",
                through, presses * blocks, soundFont.c_str());
    std::printf("%-44s %8s %8s %8s %6s %9s\n", "", "median", "p90", "min", "missed", "underruns");
    for (const auto& [name, r] :
         {std::pair<const char*, const Result&>{"Tonkelin, built-in synthesizer", tonkelin},
          {"jack-keyboard into fluidsynth -a pulseaudio", peers}}) {
        std::printf("%-44s %6.1fms %6.1fms %6.1fms %6d %9d\n", name, percentile(r.ms, 0.5),
                    percentile(r.ms, 0.9), percentile(r.ms, 0.0), r.missed, r.underruns);
    }
    const double peer = percentile(peers.ms, 0.5);
    const double ours = percentile(tonkelin.ms, 0.5);
    if (peer > 0) std::printf("ratio of the medians, Tonkelin / peers: %.2f\n", ours / peer);
    // The row of the README's table.
    std::printf(
        "| key to first sound through %s (null sink; %d presses each; underruns "
        "the sound server logged) | Tonkelin %.1f ms (p90 %.1f, %d underruns); "
        "jack-keyboard into `fluidsynth -a pulseaudio` %.1f ms (p90 %.1f, %d underruns): "
        "ratio %.2f | %s |\n",
        through, presses * blocks, ours, percentile(tonkelin.ms, 0.9), tonkelin.underruns, peer,
        percentile(peers.ms, 0.9), peers.underruns, peer > 0 ? ours / peer : 0.0, goal);
    return 0;
}
