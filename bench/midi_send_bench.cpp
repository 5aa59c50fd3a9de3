// MidiOutput::NoteOn on the program's one path: handed to the MIDI mapper, passed on by the
// mapper's thread to the destination. Into a capturing sink (messages per second), and into a
// real JACK MIDI port: the hand-over to the mapper's queue alone, the note-on until it is in
// the JACK port's queue, and until a JACK peer receives it. Starts a JACK server of its own
// (dummy driver, a name from the tests' pool) and stops it with SIGTERM.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "midi/midi_output.h"
#include "platform/midi/jack_environment.h"
#include "platform/midi/system_midi.h"
#include "platform/midi/system_midi_provider.h"
#include "platform/midi/winmm.h"
#include "tests/support/capture_midi.h"
#include "tests/support/jack_test_peers.h"
#include "tests/support/stamping_provider.h"

using namespace tonkelin;
using Clock = std::chrono::steady_clock;

namespace {

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

void reportPercentiles(benchmark::State& state, std::vector<double> ns, const char* prefix) {
    if (ns.empty()) return;
    std::sort(ns.begin(), ns.end());
    state.counters[std::string(prefix) + "median_ns"] = ns[ns.size() / 2];
    state.counters[std::string(prefix) + "p99_ns"] = ns[ns.size() * 99 / 100];
}

// Far longer than a message takes to pass; one not there by then is counted as lost.
constexpr std::chrono::seconds kArrivalLimit{1};

// Note-ons through the mapper's thread into the capturing sink, each batch of 1024 waited for
// until it has arrived: the time per message that sustained playing costs.
void BM_NoteOnThroughMapperToCaptureSink(benchmark::State& state) {
    MidiCapture capture;
    Winmm winmm(capture);
    MidiOutput output(winmm);
    output.OpenMidiOutput();
    winmm.begin();
    int note = 0;
    std::uint64_t sent = 0;
    for (auto _ : state) {
        output.NoteOn(note);
        note = (note + 1) & 0x7F;
        if (++sent % 1024 == 0) {
            winmm.flush(kArrivalLimit);
            capture.clear();
        }
    }
    winmm.flush(kArrivalLimit);
}
BENCHMARK(BM_NoteOnThroughMapperToCaptureSink);

// The JACK server and the receiving peer live for the whole program.
struct JackRig {
    test::JackTestServer server;
    std::unique_ptr<test::JackGraph> peer;
    bool ready = false;
    std::string error;

    JackRig() {
        prepareJackLibrary();
        QString why;
        if (!test::JackTestServer::installed() || !server.start(&why)) {
            error = "no JACK server: " + why.toStdString();
            return;
        }
        peer = std::make_unique<test::JackGraph>();
        ready = peer->openMidiInput();
        if (!ready) error = "no JACK peer";
    }
};

JackRig* g_rig = nullptr;

// The NoteOn call alone, with a JACK port behind the mapper: the hand-over to the mapper's
// queue, all the window's thread ever waits for.
void BM_NoteOnHandedToMapperQueue(benchmark::State& state) {
    if (!g_rig->ready) return state.SkipWithError(g_rig->error.c_str());
    SystemMidiProvider provider;
    Winmm winmm(provider);
    MidiOutput output(winmm);
    output.OpenMidiOutput();
    winmm.begin();
    std::vector<double> samples;
    samples.reserve(1 << 20);
    std::uint64_t sent = g_rig->peer->midiCount();
    for (auto _ : state) {
        const auto start = Clock::now();
        output.NoteOn(60);
        const auto end = Clock::now();
        const double ns = std::chrono::duration<double, std::nano>(end - start).count();
        state.SetIterationTime(ns * 1e-9);
        samples.push_back(ns);
        // Keep the queues (the mapper's, the JACK port's of 4096 messages) from filling: let
        // the peer catch up, untimed. What a dropped JACK cycle took never comes: after a
        // while the peer's count is taken as it is.
        if (++sent % 2048 == 0) {
            const auto giveUp = Clock::now() + kArrivalLimit;
            while (g_rig->peer->midiCount() < sent && Clock::now() < giveUp)
                std::this_thread::yield();
            sent = g_rig->peer->midiCount();
        }
    }
    reportPercentiles(state, std::move(samples), "");
}
BENCHMARK(BM_NoteOnHandedToMapperQueue)->UseManualTime()->Iterations(200000);

// From the NoteOn call until the mapper's thread has put the message in the JACK port's
// queue, which the port's next process cycle sends.
void BM_NoteOnToJackPortQueue(benchmark::State& state) {
    if (!g_rig->ready) return state.SkipWithError(g_rig->error.c_str());
    SystemMidiProvider system;
    test::StampingProvider provider(&system);
    Winmm winmm(provider);
    MidiOutput output(winmm);
    output.OpenMidiOutput();
    winmm.begin();
    if (!winmm.flush(std::chrono::seconds(10))) return state.SkipWithError("the port did not open");
    std::vector<double> samples;
    samples.reserve(1 << 16);
    int lost = 0;
    for (auto _ : state) {
        const std::uint64_t before = provider.count();
        const auto start = Clock::now();
        output.NoteOn(60);
        const auto arrived = provider.waitPast(before, kArrivalLimit);
        if (!arrived) {
            ++lost;
            state.SetIterationTime(1.0);
            continue;
        }
        const double ns = std::chrono::duration<double, std::nano>(*arrived - start).count();
        state.SetIterationTime(ns * 1e-9);
        samples.push_back(ns);
    }
    reportPercentiles(state, std::move(samples), "");
    state.counters["lost"] = lost;
}
BENCHMARK(BM_NoteOnToJackPortQueue)->UseManualTime()->Iterations(20000);

void BM_NoteOnToJackPeer(benchmark::State& state) {
    if (!g_rig->ready) return state.SkipWithError(g_rig->error.c_str());
    SystemMidiProvider provider;
    Winmm winmm(provider);
    MidiOutput output(winmm);
    output.OpenMidiOutput();
    winmm.begin();
    std::vector<double> samples;
    std::mt19937 random(42);
    std::uniform_int_distribution<int> phase(0, 5333);  // µs within one JACK period
    // The dummy server without realtime priority drops a cycle now and then, and a message
    // with it: such a message is counted as lost instead of being waited for for ever.
    constexpr std::int64_t kLostAfterNs = 1'000'000'000;
    int lost = 0;
    for (auto _ : state) {
        // A key goes down at any moment of the JACK cycle, not just after one ended.
        std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
        const std::uint64_t before = g_rig->peer->midiCount();
        const std::int64_t start = nowNs();
        output.NoteOn(60);
        while (g_rig->peer->midiCount() == before && nowNs() - start < kLostAfterNs)
            std::this_thread::yield();
        if (g_rig->peer->midiCount() == before) {
            ++lost;
            state.SetIterationTime(double(kLostAfterNs) * 1e-9);
            continue;
        }
        const double ns = double(g_rig->peer->lastMidiArrivalNs() - start);
        state.SetIterationTime(ns * 1e-9);
        samples.push_back(ns);
    }
    reportPercentiles(state, std::move(samples), "");
    state.counters["lost"] = lost;
    state.counters["jack_period_ms"] = 256.0 / 48.0;
}
BENCHMARK(BM_NoteOnToJackPeer)->UseManualTime()->Iterations(500);

// Start-up's share: looking at the system, and opening the mapper onto the JACK peer.
void BM_LookAtSystemMidi(benchmark::State& state) {
    if (!g_rig->ready) return state.SkipWithError(g_rig->error.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(lookAtMidiSystem(systemMidiDestinations()));
}
BENCHMARK(BM_LookAtSystemMidi)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenBackendOnJackPort(benchmark::State& state) {
    if (!g_rig->ready) return state.SkipWithError(g_rig->error.c_str());
    SystemMidiProvider provider;
    for (auto _ : state) benchmark::DoNotOptimize(provider.openBackend());
}
BENCHMARK(BM_OpenBackendOnJackPort)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    JackRig rig;
    g_rig = &rig;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
