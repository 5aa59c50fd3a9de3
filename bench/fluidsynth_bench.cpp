// The built-in synthesizer: SoundFont load time, audio buffer latency and resident memory
// while it plays. Memory is measured with audio through a JACK server of its own (dummy
// driver), started here and stopped by its process id. The heap is shared by all benchmarks of a
// run: for the synth's own share of memory, run one memory benchmark alone
// (--benchmark_filter=ResidentMemory_TimGM6mb).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>
#include <fstream>
#include <string>
#include <vector>

#include "midi/midi_output.h"
#include "platform/midi/fluidsynth/fluidsynth_backend.h"
#include "platform/midi/fluidsynth/fluidsynth_engine.h"
#include "platform/midi/fluidsynth/soundfont_locator.h"
#include "platform/midi/jack/jack_environment.h"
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
        auto synth = FluidSynthBackend::open(path, {"jack"});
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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
