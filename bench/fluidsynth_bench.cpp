// The built-in synthesizer: SoundFont load time, audio buffer latency and resident memory
// while it plays; and for each of Debian's General MIDI SoundFonts, in a process of its own
// each, the time from the synthesizer wanted (the FluidSynth library not loaded yet) to its
// piano playable, its private memory, an instrument change to its first sound, and the slowest
// first choice of any program (with the memory once all are loaded). Memory is
// measured with audio through a JACK server of its own (dummy driver), started here and stopped
// by its process id. The heap is shared by all benchmarks of a run: for the synth's own share of
// memory, run one memory benchmark alone
// (--benchmark_filter=ResidentMemory_TimGM6mb).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "midi/midi_output.h"
#include "platform/midi/fluidsynth/fluidsynth_backend.h"
#include "platform/midi/fluidsynth/fluidsynth_engine.h"
#include "platform/midi/fluidsynth/soundfont_locator.h"
#include "platform/midi/jack_environment.h"
#include "tests/support/first_readable_file.h"
#include "tests/support/jack_test_peers.h"

using namespace tonkelin;

namespace {

const std::string kTimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";

std::string systemSoundFont() {
    return firstReadableFile(soundFontCandidates(FluidSynthEngine::configuredSoundFont()),
                             FluidSynthEngine::isSoundFont);
}

// Resident memory of this process from /proc/self/status, in MB: "VmRSS" in all, "RssShmem"
// the part that is shared memory (a JACK server's segments, mapped by every client).
double residentMegabytes(const char* field = "VmRSS:") {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024.0;
    }
    return -1.0;
}

// Private memory of this process (Private_Clean + Private_Dirty of /proc/self/smaps_rollup:
// what no other process shares, the libraries' own written pages included), in MB.
double privateMegabytes() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    double kb = 0;
    while (std::getline(rollup, line)) {
        for (const char* field : {"Private_Clean:", "Private_Dirty:"}) {
            if (line.rfind(field, 0) == 0) kb += std::stod(line.substr(std::strlen(field)));
        }
    }
    return kb / 1024.0;
}

// Debian's General MIDI SoundFonts, smallest first.
struct DebianSoundFont {
    const char* name;
    const char* path;
};
constexpr DebianSoundFont kDebianSoundFonts[] = {
    {"TimGM6mb", "/usr/share/sounds/sf2/TimGM6mb.sf2"},
    {"MuseScoreGeneralLite", "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3"},
    {"MuseScoreGeneralFull", "/usr/share/sounds/sf3/MuseScore_General_Full.sf3"},
    {"FluidR3", "/usr/share/sounds/sf2/FluidR3_GM.sf2"},
};

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What a fresh process measures with one SoundFont.
struct FreshSynthFigures {
    double readyMs = -1;                // library loaded, file read, piano loaded
    double privateMB = -1;              // the process's, the piano playing
    double synthPrivateMB = -1;         // the same, less what the process had before
    double changeToSoundMs = -1;        // program change to the first audible block rendered
    double changedPrivateMB = -1;       // the process's after the instrument change
    double slowestChangeMs = -1;        // the slowest first choice of any program, as it returns
    int slowestProgram = -1;            // and which program that is
    double everyProgramPrivateMB = -1;  // the process's with every program loaded
};

// In a fresh process, with no FluidSynth loaded yet: the synthesizer opened as the
// program opens it, a chord of the piano rendered, then the church organ chosen and a note
// rendered block by block until it sounds.
FreshSynthFigures measureFresh(const std::string& path) {
    FreshSynthFigures figures;
    const double before = privateMegabytes();
    const Clock::time_point wanted = Clock::now();
    auto engine = FluidSynthEngine::create(path);
    if (!engine) return figures;
    figures.readyMs = msSince(wanted);
    for (int note : {60, 64, 67}) engine->handleShortMessage(packNoteOn(note));
    std::vector<float> left(48000), right(48000);
    engine->render(left.data(), right.data(), 48000);
    figures.privateMB = privateMegabytes();
    figures.synthPrivateMB = figures.privateMB - before;
    for (int note : {60, 64, 67}) engine->handleShortMessage(packNoteOff(note));
    engine->render(left.data(), right.data(), 48000);

    constexpr int kBlock = 64;
    const Clock::time_point changed = Clock::now();
    engine->handleShortMessage(0x000013C0u);  // program 19, church organ
    engine->handleShortMessage(packNoteOn(72));
    for (int rendered = 0; rendered < 48000; rendered += kBlock) {
        engine->render(left.data(), right.data(), kBlock);
        double peak = 0;
        for (int i = 0; i < kBlock; ++i) peak = std::max(peak, double(std::fabs(left[i])));
        if (peak > 1e-3) {
            // Rendering runs faster than the audio; the audio's own time is added.
            figures.changeToSoundMs = msSince(changed) + rendered / 48.0;
            break;
        }
    }
    figures.changedPrivateMB = privateMegabytes();

    // Every other program chosen for the first time: the slowest of these calls.
    for (std::uint32_t program = 0; program < 128; ++program) {
        if (program == 19) continue;
        const Clock::time_point chosen = Clock::now();
        engine->handleShortMessage(0xC0u + 256u * program);
        const double ms = msSince(chosen);
        if (ms > figures.slowestChangeMs) {
            figures.slowestChangeMs = ms;
            figures.slowestProgram = int(program);
        }
    }
    figures.everyProgramPrivateMB = privateMegabytes();
    return figures;
}

constexpr const char* kFreshSynthOption = "--fresh-synth";

// This program started again with kFreshSynthOption, the SoundFont and the descriptor to
// write its figures to.
FreshSynthFigures measureInChild(const std::string& path) {
    FreshSynthFigures figures;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return figures;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        const std::string fd = std::to_string(pipeFds[1]);
        execl("/proc/self/exe", "fluidsynth_bench", kFreshSynthOption, path.c_str(), fd.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    if (pid > 0) {
        if (read(pipeFds[0], &figures, sizeof figures) != ssize_t(sizeof figures)) figures = {};
        waitpid(pid, nullptr, 0);
    }
    close(pipeFds[0]);
    return figures;
}

void freshSynth(benchmark::State& state, const DebianSoundFont& soundFont) {
    if (!FluidSynthEngine::isSoundFont(soundFont.path)) {
        return state.SkipWithError("SoundFont not installed");
    }
    FreshSynthFigures figures;
    for (auto _ : state) {
        figures = measureInChild(soundFont.path);
        if (figures.readyMs < 0) return state.SkipWithError("SoundFont does not load");
    }
    const double fileMB = double(std::filesystem::file_size(soundFont.path)) / (1024.0 * 1024.0);
    state.counters["ready_ms"] = figures.readyMs;
    state.counters["file_MB"] = fileMB;
    state.counters["private_MB"] = figures.privateMB;
    state.counters["synth_private_MB"] = figures.synthPrivateMB;
    state.counters["over_file_MB"] = figures.privateMB - fileMB;
    state.counters["change_to_sound_ms"] = figures.changeToSoundMs;
    state.counters["changed_private_MB"] = figures.changedPrivateMB;
    state.counters["slowest_change_ms"] = figures.slowestChangeMs;
    state.counters["slowest_change_program"] = figures.slowestProgram;
    state.counters["every_program_private_MB"] = figures.everyProgramPrivateMB;
    state.SetLabel(soundFont.path);
}

void loadSoundFont(benchmark::State& state, const std::string& path) {
    if (!FluidSynthEngine::isSoundFont(path)) return state.SkipWithError("SoundFont missing");
    for (auto _ : state) {
        auto engine = FluidSynthEngine::create(path);
        if (!engine) return state.SkipWithError("SoundFont does not load");
        benchmark::DoNotOptimize(engine.get());
    }
    state.SetLabel(path);
}

void BM_SoundFontLoad_TimGM6mb(benchmark::State& state) {
    loadSoundFont(state, kTimGM6mb);
}
BENCHMARK(BM_SoundFontLoad_TimGM6mb)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SoundFontLoad_SystemDefault(benchmark::State& state) {
    loadSoundFont(state, systemSoundFont());
}
BENCHMARK(BM_SoundFontLoad_SystemDefault)->Unit(benchmark::kMillisecond)->Iterations(10);

// Periods × period size / rate, as the pulseaudio and alsa drivers are asked for.
void BM_AudioBufferLatency(benchmark::State& state) {
    double ms = 0;
    for (auto _ : state) {
        ms = 1000.0 * FluidSynthBackend::kAudioPeriods * FluidSynthBackend::kAudioPeriodSize /
             FluidSynthEngine::kSampleRate;
        benchmark::DoNotOptimize(ms);
    }
    state.counters["buffer_ms"] = ms;
}
BENCHMARK(BM_AudioBufferLatency)->Iterations(1);

void residentWhilePlaying(benchmark::State& state, const std::string& path) {
    prepareJackLibrary();
    test::JackTestServer server;
    QString why;
    if (!test::JackTestServer::installed() || !server.start(&why)) {
        return state.SkipWithError("no JACK server");
    }
    const double before = residentMegabytes();
    double playing = 0;
    double shared = 0;
    for (auto _ : state) {
        auto synth = FluidSynthBackend::open(path, {kJackAudioWay});
        if (!synth) return state.SkipWithError("built-in synthesizer does not open");
        synth->sendShortMessage(0x000000C0u);
        for (int note : {60, 64, 67}) synth->sendShortMessage(packNoteOn(note));
        QThread::msleep(500);
        playing = residentMegabytes();
        shared = residentMegabytes("RssShmem:");
    }
    state.counters["rss_MB"] = playing;
    state.counters["jack_shm_MB"] = shared;
    state.counters["rss_without_shm_MB"] = playing - shared;
    state.counters["synth_MB"] = playing - shared - before;
    state.SetLabel(path);
}

// The synth alone, rendering offline: what any audio driver adds comes on top.
void residentOffline(benchmark::State& state, const std::string& path) {
    const double before = residentMegabytes();
    double playing = 0;
    for (auto _ : state) {
        auto engine = FluidSynthEngine::create(path);
        if (!engine) return state.SkipWithError("SoundFont does not load");
        engine->handleShortMessage(0x000000C0u);
        for (int note : {60, 64, 67}) engine->handleShortMessage(packNoteOn(note));
        std::vector<float> left(48000), right(48000);
        engine->render(left.data(), right.data(), 48000);
        playing = residentMegabytes();
    }
    state.counters["rss_MB"] = playing;
    state.counters["synth_MB"] = playing - before;
    state.SetLabel(path);
}

void BM_ResidentMemoryOffline_TimGM6mb(benchmark::State& state) {
    residentOffline(state, kTimGM6mb);
}
BENCHMARK(BM_ResidentMemoryOffline_TimGM6mb)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ResidentMemoryOffline_SystemDefault(benchmark::State& state) {
    residentOffline(state, systemSoundFont());
}
BENCHMARK(BM_ResidentMemoryOffline_SystemDefault)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ResidentMemory_TimGM6mb(benchmark::State& state) {
    residentWhilePlaying(state, kTimGM6mb);
}
BENCHMARK(BM_ResidentMemory_TimGM6mb)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ResidentMemory_SystemDefault(benchmark::State& state) {
    residentWhilePlaying(state, systemSoundFont());
}
BENCHMARK(BM_ResidentMemory_SystemDefault)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], kFreshSynthOption) == 0) {
        const FreshSynthFigures figures = measureFresh(argv[2]);
        return write(std::atoi(argv[3]), &figures, sizeof figures) == ssize_t(sizeof figures) ? 0
                                                                                              : 1;
    }
    // Each in a process of its own, started afresh.
    for (const DebianSoundFont& soundFont : kDebianSoundFonts) {
        benchmark::RegisterBenchmark(
            (std::string("BM_FreshSynth_") + soundFont.name).c_str(),
            [&soundFont](benchmark::State& state) { freshSynth(state, soundFont); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
