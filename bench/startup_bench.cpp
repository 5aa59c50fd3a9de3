// Start-up, side by side in one run: process start to the window mapped (its MapNotify on an
// X server of our own without a window manager), and to the first MIDI message at a JACK
// port, for Tonkelin, a bare Qt window of the same size and jack-keyboard. A JACK server of
// our own (dummy driver, 64 frames) runs throughout. The kinds take turns, round by round,
// so that a busy machine slows them alike.
//
//   startup_bench [rounds]     (default 10)
#include <jack/jack.h>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include <unistd.h>
#include <vector>

#include "bench/x_display.h"
#include "tests/support/jack_test_peers.h"
#include "tests/support/spawn.h"

using namespace tonkelin::bench;
using namespace tonkelin::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPeriodFrames = 64;
constexpr int kMapTimeoutMs = 20000;
constexpr int kExitTimeoutMs = 10000;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

// One start: process start to MapNotify, then the window is closed as a user closes it and
// the process waited for. Returns the time to the window in ms, or a negative value.
Clock::time_point g_lastStart;

double startToWindow(XDisplay& x, const std::vector<std::string>& argv,
                     const std::function<void()>& whileShown = {}) {
    x.drain();
    const Clock::time_point start = Clock::now();
    g_lastStart = start;
    const pid_t pid = spawn(argv);
    const std::optional<XDisplay::Mapped> mapped = x.waitForMap(kMapTimeoutMs);
    if (whileShown) whileShown();
    if (mapped) x.close(mapped->window);
    if (!waitForExit(pid, kExitTimeoutMs)) stop(pid, SIGTERM, kExitTimeoutMs);
    const double result = mapped ? ms(mapped->at - start) : -1.0;
    std::fprintf(stderr, "%s: %.1f ms\n", argv[0].c_str(), result);
    return result;
}

// The moments a program stamped (bench/stamps.h) during one start, in ms from `start`.
std::vector<std::pair<std::string, double>> readStamps(const std::string& path,
                                                       Clock::time_point start) {
    std::vector<std::pair<std::string, double>> stamps;
    std::ifstream file(path);
    std::string name;
    long long ns = 0;
    while (file >> name >> ns) {
        const Clock::time_point at{std::chrono::nanoseconds(ns)};
        stamps.emplace_back(name, ms(at - start));
    }
    std::remove(path.c_str());
    return stamps;
}

struct Series {
    std::vector<double> samples;
    int failures = 0;
    void add(double value) {
        if (value < 0)
            ++failures;
        else
            samples.push_back(value);
    }
    double median() const { return percentile(samples, 0.5); }
};

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const bool haveKeyboard = !QStandardPaths::findExecutable("jack-keyboard").isEmpty();
    const bool haveDump = !QStandardPaths::findExecutable("jack_midi_dump").isEmpty();

    XDisplay x;
    std::string why;
    if (!x.start("1280x800", &why)) {
        std::fprintf(stderr, "startup_bench: %s\n", why.c_str());
        return 1;
    }
    tonkelin::test::JackTestServer server(kPeriodFrames);
    QString jackWhy;
    if (!tonkelin::test::JackTestServer::installed() || !server.start(&jackWhy)) {
        std::fprintf(stderr, "startup_bench: no JACK server: %s\n", qPrintable(jackWhy));
        return 1;
    }
    // Tonkelin and the bare window on X11; no sound server, so the built-in synthesizer
    // plays through JACK; nothing but our server.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_LOGGING_RULES", "qt.*=false", 1);
    setenv("PULSE_SERVER", "unix:/nonexistent", 1);
    unsetenv("WAYLAND_DISPLAY");

    const std::string stampFile =
        QDir::temp()
            .filePath(QStringLiteral("tonkelin-bench-stamps-%1").arg(getpid()))
            .toStdString();
    const char* const kBare = "bare Qt window";
    const char* const kKeyboard = "jack-keyboard";
    const char* const kSilent = "Tonkelin without MIDI";
    const char* const kEmbedded = "Tonkelin, built-in synthesizer on JACK";
    const char* const kDump = "Tonkelin, jack_midi_dump present";
    const char* const kPeer = "Tonkelin, our JACK MIDI input present";
    std::map<std::string, Series> series;
    // Per program that stamps its steps: step name to its times from process start.
    std::map<std::string, std::vector<std::string>> stepOrder;
    std::map<std::string, std::map<std::string, Series>> steps;
    const auto timeSteps = [&](const char* kind, const std::vector<std::string>& argv) {
        setenv("TONKELIN_BENCH_STAMPS", stampFile.c_str(), 1);
        const double mapped = startToWindow(x, argv);
        unsetenv("TONKELIN_BENCH_STAMPS");
        series[kind].add(mapped);
        auto stamps = readStamps(stampFile, g_lastStart);
        stamps.emplace_back("mapped", mapped);
        auto& order = stepOrder[kind];
        for (const auto& [name, at] : stamps) {
            if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
            steps[kind][name].add(at);
        }
    };
    Series firstMidi;
    std::vector<std::uint32_t> firstMessages;
    for (int round = 0; round < rounds; ++round) {
        timeSteps(kBare, {TONKELIN_BARE_WINDOW});
        if (haveKeyboard) series[kKeyboard].add(startToWindow(x, {"jack-keyboard"}));
        timeSteps(kSilent, {TONKELIN_SILENT});
        series[kEmbedded].add(startToWindow(x, {TONKELIN_PROGRAM}));

        if (haveDump) {
            const pid_t dump = spawn({"jack_midi_dump", "tonkelin-bench-dump"});
            if (tonkelin::test::JackGraph().waitForPort("tonkelin-bench-dump:input", 10000)) {
                series[kDump].add(startToWindow(x, {TONKELIN_PROGRAM}));
            }
            // On SIGINT it leaves the server properly.
            stop(dump, SIGINT, kExitTimeoutMs);
        }
    }

    // The first message at a JACK MIDI input of our own, on JACK's clock. One client for all
    // rounds: a client closed while the server drops a program's client can wait for long.
    tonkelin::test::JackGraph peer("tonkelin-bench-first");
    if (peer.openMidiInput()) {
        for (int round = 0; round < rounds; ++round) {
            peer.resetFirst();
            const jack_time_t start = jack_get_time();
            series[kPeer].add(startToWindow(x, {TONKELIN_PROGRAM}, [&] {
                const auto end = Clock::now() + std::chrono::seconds(10);
                while (peer.firstMidiArrivalJackUs() == 0 && Clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }));
            const jack_time_t first = peer.firstMidiArrivalJackUs();
            firstMidi.add(first ? double(first - start) / 1000.0 : -1.0);
            firstMessages.push_back(peer.firstMessage());
        }
    }

    std::printf(
        "start-up, %d rounds, JACK dummy server at %d frames, Xvfb without a window "
        "manager\n",
        rounds, kPeriodFrames);
    std::printf("%-42s %9s %9s %9s %s\n", "process start to window mapped", "median", "p90", "min",
                "failed");
    for (const char* name : {kBare, kKeyboard, kSilent, kEmbedded, kDump, kPeer}) {
        if (!series.count(name)) continue;
        const Series& s = series[name];
        std::printf("%-42s %7.1fms %7.1fms %7.1fms %d\n", name, s.median(),
                    percentile(s.samples, 0.9), percentile(s.samples, 0.0), s.failures);
    }
    std::printf("%-42s %7.1fms %7.1fms %7.1fms %d\n", "process start to first MIDI message",
                firstMidi.median(), percentile(firstMidi.samples, 0.9),
                percentile(firstMidi.samples, 0.0), firstMidi.failures);
    bool programChangeFirst = !firstMessages.empty();
    for (std::uint32_t m : firstMessages) programChangeFirst &= (m >> 8) == 0xc000;
    std::printf("first message is c0 00 every time: %s\n", programChangeFirst ? "yes" : "no");

    std::printf(
        "\nsteps from process start (medians): main() entered, application object, "
        "window built, shown (Form_Load done), mapped\n");
    for (const char* kind : {kBare, kSilent}) {
        std::printf("%-42s", kind);
        for (const std::string& step : stepOrder[kind])
            std::printf(" %s %.1fms", step.c_str(), steps[kind][step].median());
        std::printf("\n");
    }

    const double bare = series[kBare].median();
    const double keyboard = haveKeyboard ? series[kKeyboard].median() : 0.0;
    std::printf("\n");
    for (const char* mode : {kSilent, kEmbedded, kDump}) {
        const double t = series[mode].median();
        if (t <= 0) continue;
        std::printf("%s: %.2f x the bare Qt window", mode, t / bare);
        if (keyboard > 0) std::printf(", %.2f x jack-keyboard", t / keyboard);
        std::printf("\n");
    }

    // The rows of the README's table.
    std::printf(
        "\n| start-up, process start to the window mapped (median of %d; Xvfb, JACK dummy "
        "server at %d frames) | Tonkelin %.0f ms with the built-in synthesizer, %.0f ms "
        "with a JACK MIDI input (jack_midi_dump), %.0f ms without MIDI; jack-keyboard "
        "%.0f ms; a bare Qt window %.0f ms | at most jack-keyboard's, and 1.5 x the bare "
        "window's |\n",
        rounds, kPeriodFrames, series[kEmbedded].median(), series[kDump].median(),
        series[kSilent].median(), keyboard, bare);
    if (keyboard > 0 && bare > 0) {
        std::printf(
            "| start-up ratios | built-in synthesizer %.2f x jack-keyboard, %.2f x bare "
            "Qt; JACK MIDI input %.2f x jack-keyboard, %.2f x bare Qt | <= 1, <= 1.5 |\n",
            series[kEmbedded].median() / keyboard, series[kEmbedded].median() / bare,
            series[kDump].median() / keyboard, series[kDump].median() / bare);
    }
    std::printf(
        "| start-up, process start to the first MIDI message at a JACK port | median "
        "%.0f ms (%s) | |\n",
        firstMidi.median(), programChangeFirst ? "c0 00 first" : "NOT c0 00 first");
    // The server goes first: closing the peer's client first can wait long.
    std::fflush(stdout);
    server.stop();
    // Leaving skips the destructors, so the X server is stopped here.
    x.stop();
    std::_Exit(0);
}
