// Playback timing on the real clock: a 10000-line take played through the event loop's yield
// on the offscreen platform. Reports how late each line reached the MIDI destination through
// the mapper's thread (arrival time minus due time, stamped with the high-resolution clock)
// and the CPU time used while waiting.
//
//   playback_bench [--busy]     --busy: a bare poll of the event loop, for comparison
#include <sys/resource.h>

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "app/app.h"
#include "tests/support/fake_window_placement.h"
#include "tests/support/mapper_caught_up.h"
#include "tests/support/stamping_provider.h"
#include "tests/support/test_clock.h"

using namespace tonkelin;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLines = 10000;
constexpr std::uint32_t kLeadIn = 2000;  // ms of silence before the first line

// The recording is written on a manual clock, the playback runs on the steady one.
class BenchTicks final : public TickSource {
public:
    std::uint32_t GetTickCount() override {
        return useSteady ? steady.GetTickCount() : manual.GetTickCount();
    }
    bool useSteady = false;
    test::TestClock manual;
    SteadyTickSource steady;
};

// Polls the event loop without ever sleeping.
class BusyYield final : public PlaybackYield {
public:
    void yieldUntil(std::uint32_t) override { QCoreApplication::processEvents(); }
};

// Line times over about 20 s after the lead-in: chords, short gaps and a pause every 500 lines.
std::vector<std::uint32_t> lineTimes() {
    std::mt19937 random(1102);
    std::uniform_int_distribution<int> gap(1, 4);
    std::bernoulli_distribution chord(0.3);
    std::vector<std::uint32_t> times;
    std::uint32_t t = kLeadIn;
    for (int i = 0; i < kLines; ++i) {
        if (i > 0) t += chord(random) ? 0 : gap(random);
        if (i > 0 && i % 500 == 0) t += 150;
        times.push_back(t);
    }
    return times;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& tv) { return double(tv.tv_sec) + tv.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double percentile(std::vector<double> sorted, double p) {
    const auto i = std::size_t(std::min<double>(sorted.size() - 1, p * (sorted.size() - 1) + 0.5));
    return sorted[i];
}

}  // namespace

int main(int argc, char* argv[]) {
    const bool busy = argc > 1 && std::strcmp(argv[1], "--busy") == 0;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    // Each message is stamped as it reaches the destination, passed on by the mapper's thread.
    test::StampingProvider midi;
    BenchTicks ticks;
    test::FakeWindowPlacement placement;
    BusyYield busyYield;
    App app({midi, ticks, placement, busy ? &busyYield : nullptr, [] {}});
    app.Form_Load();
    if (!test::runUntilMapperCaughtUp(app.winmm(), std::chrono::seconds(10))) return 1;

    // Record the take: the limit's stop ends the recording at its 10000th line.
    const std::vector<std::uint32_t> times = lineTimes();
    Recorder& recorder = app.recorder();
    ticks.manual.set(0);
    app.form().Command2(0)->click();
    for (int i = 0; i < kLines; ++i) {
        ticks.manual.set(times[i]);
        recorder.AppendTakeEvent(48 + i % 40, i % 2 == 0 ? TakeEvent::Press : TakeEvent::Release);
    }
    if (recorder.take().count() != kLines || recorder.recMode != 0) {
        std::fprintf(stderr, "the take was not recorded\n");
        return 1;
    }

    if (!app.winmm().flush(std::chrono::seconds(10))) return 1;
    midi.keepAll(kLines + 256);
    ticks.useSteady = true;
    const double cpuBefore = cpuSeconds();
    const Clock::time_point wallBefore = Clock::now();
    app.form().Command2(2)->click();
    const Clock::time_point wallAfter = Clock::now();
    const double cpuAfter = cpuSeconds();

    if (!app.winmm().flush(std::chrono::seconds(10))) return 1;
    const std::vector<Clock::time_point> stamps = midi.kept();
    if (stamps.size() != std::size_t(kLines + 128)) {
        std::fprintf(stderr, "%zu messages sent\n", stamps.size());
        return 1;
    }
    // The playback's start on the full-width clock, from its 32-bit tick count.
    const auto endMs = std::chrono::floor<std::chrono::milliseconds>(wallAfter.time_since_epoch());
    const auto startMs =
        endMs - std::chrono::milliseconds(std::uint32_t(endMs.count()) - recorder.recStartTick);

    std::vector<double> lateness;  // microseconds
    lateness.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        const Clock::time_point due{startMs + std::chrono::milliseconds(times[i])};
        lateness.push_back(std::chrono::duration<double, std::micro>(stamps[i] - due).count());
    }
    std::sort(lateness.begin(), lateness.end());
    const double wall = std::chrono::duration<double>(wallAfter - wallBefore).count();
    const double cpu = cpuAfter - cpuBefore;
    const auto over1ms =
        std::count_if(lateness.begin(), lateness.end(), [](double us) { return us > 1000.0; });

    std::printf("playback of %d lines over %.1f s (%s yield)\n", kLines, wall,
                busy ? "busy" : "event loop");
    std::printf(
        "timing error: min %.0f us, p50 %.0f us, p99 %.0f us, max %.0f us; "
        "%ld lines over 1 ms\n",
        lateness.front(), percentile(lateness, 0.50), percentile(lateness, 0.99), lateness.back(),
        long(over1ms));
    std::printf("CPU while waiting: %.3f s of %.1f s, %.2f %% of one core\n", cpu, wall,
                100.0 * cpu / wall);
    const bool met = percentile(lateness, 0.99) <= 1000.0 && cpu / wall <= 0.05;
    std::printf("goals (p99 <= 1 ms, CPU <= 5 %%): %s\n", met ? "met" : "missed");
    return 0;
}
