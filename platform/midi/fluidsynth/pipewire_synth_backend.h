#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/midi/midi_backend.h"

namespace tonkelin {

// The built-in synthesizer as a PipeWire stream of its own: FluidSynth renders in the
// stream's process callback, on PipeWire's realtime thread, and nothing in that callback
// locks, allocates or waits.
//
// Note and controller messages go to the callback through a wait-free ring, and the callback
// applies them before it renders the cycle they arrived in. A program change may load
// samples (tens of milliseconds for a compressed SoundFont), so the mapper's thread applies
// it itself, holding the synthesizer, after the messages before it in the ring; the callback
// only tries to hold the synthesizer, and when it cannot, it writes silence for that cycle
// and leaves the ring's messages for the next. FluidSynth's own lock is off: this hand-over
// is the only way to the synthesizer.
//
// Gone when the connection to PipeWire breaks or the stream fails (the server stopped or
// restarted): the mapper then looks again.
class PipeWireSynthBackend final : public MidiBackend {
public:
    // The stream asks the graph for a quantum of 64 frames at 48 kHz, 1.3 ms: a key waits at
    // most that for the next cycle, and a cycle's sound is out one cycle later. Rendered on a
    // realtime thread, 64 frames lose no more cycles on a busy desktop than 128, and sound
    // about a millisecond sooner (see README: key to sound and underruns at 64 and 128; 32
    // sounds no sooner and wakes the graph twice as often).
    static constexpr const char* kNodeLatency = "64/48000";
    // What it asks for as it leaves the graph to rest: PipeWire's own default quantum.
    static constexpr const char* kRestingLatency = "1024/48000";
    static constexpr int kSampleRate = 48000;
    // How long an open waits for PipeWire to take the stream.
    static constexpr std::chrono::milliseconds kConnectLimit{1000};

    // Null when PipeWire's library is missing, no PipeWire answers, or the SoundFont does not
    // load. The SoundFont file is opened only once PipeWire has taken the stream.
    static std::unique_ptr<PipeWireSynthBackend> open(const std::string& soundFont);
    ~PipeWireSynthBackend() override;
    PipeWireSynthBackend(const PipeWireSynthBackend&) = delete;
    PipeWireSynthBackend& operator=(const PipeWireSynthBackend&) = delete;

    void sendShortMessage(std::uint32_t packed) override;
    std::string describe() const override;
    bool isGone() const override;

    // The stream rests (is taken off the graph: the graph goes back to its own quantum, or
    // sleeps) kRestAfter after the user can no longer play, so that a last note's release
    // still sounds; it is back on the graph as soon as the user can play again.
    void followPlayPresence(std::shared_ptr<PlayPresenceSignal> presence) override;
    static constexpr std::chrono::milliseconds kRestAfter{2000};

    // What is shared with PipeWire's threads.
    struct Stream;

private:
    explicit PipeWireSynthBackend(std::unique_ptr<Stream> stream);

    std::unique_ptr<Stream> m_stream;
    std::shared_ptr<PlayPresenceSignal> m_presence;
    int m_presenceWatch = -1;
};

}  // namespace tonkelin
