#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/fluidsynth/fluidsynth_engine.h"
#include "platform/midi/fluidsynth/fluidsynth_routes.h"
#include "platform/midi/fluidsynth/pulse_server_look.h"
#include "platform/midi/midi_backend.h"

typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

namespace tonkelin {

// The built-in synthesizer playing through the first audio driver that starts. An audio
// driver that does not start or stop within about a second (a JACK server that does not
// answer) is given up, and the synthesizer is left to it.
//
// The synthesizer is gone when its audio has stopped: FluidSynth's PulseAudio driver ends its
// thread on the first write that fails (the sound server has gone), and a JACK server that
// stops runs no more cycles. A sequencer on the synthesizer's own clock, which moves on only
// as audio is rendered, tells.
class FluidSynthBackend final : public MidiBackend {
public:
    // Audio buffering for drivers that take it: four periods of 128 frames at 48 kHz, 10.7 ms
    // in all, through ALSA. FluidSynth's PulseAudio driver asks the sound server to buffer a
    // single period (2.7 ms; the server adjusts its own latency to it): a key sounds soon,
    // and 128 frames keep the stream fed where 64 ran dry again and again. A JACK server
    // sets its own period.
    static constexpr int kAudioPeriods = 4;
    static constexpr int kAudioPeriodSize = 128;
    // Rendering stopped for this long: the audio has gone. Far longer than any driver's period
    // (a JACK server's may be 4096 frames, 85 ms) and than a busy machine's hiccups.
    static constexpr std::chrono::milliseconds kSilentLimit{1000};
    // A sound server may take a while to start pulling a new stream after its first buffer
    // (over a second has been seen on a busy machine): audio that has not got going, rendered
    // kRunningMs more, after this long is gone.
    static constexpr std::chrono::milliseconds kStartLimit{10000};
    static constexpr unsigned kRunningMs = 5;

    // How an audio driver is asked to buffer: `periods` of `periodSize` frames, and whether
    // FluidSynth caps what a PulseAudio server may hold at that whole buffer (otherwise the
    // server adjusts its latency to a single period).
    struct AudioBuffering {
        int periods;
        int periodSize;
        bool capServerBuffer;
        bool operator==(const AudioBuffering&) const = default;
    };
    static constexpr AudioBuffering kDeviceBuffering{kAudioPeriods, kAudioPeriodSize, false};
    // PipeWire's PulseAudio layer keeps a stream's buffer at one of its own periods (at
    // least 256 frames) plus twice the stream's smallest request, which it takes no lower
    // than 256 frames unless the whole buffer allowed is smaller: 768 frames, 16 ms, behind
    // every note. Two periods of 64 frames, capped, make the smallest request 128 frames
    // and the buffer 512 frames, 10.7 ms. PipeWire's own period keeps the stream fed.
    static constexpr AudioBuffering kPipeWirePulseBuffering{2, 64, true};
    // Asks the audio driver of `audio`, through FluidSynth's `settings`, to buffer as suits it
    // when the PulseAudio API is answered by `server`.
    static void applyBuffering(const FluidSynthLibrary& fluid, fluid_settings_t* settings,
                               FluidSynthAudio audio, PulseServer server);

    // Null when none of the audio ways (tried in order) starts or the SoundFont cannot be
    // loaded. The SoundFont file is opened only once an audio driver has started.
    static std::unique_ptr<FluidSynthBackend> open(const std::string& soundFont,
                                                   const std::vector<FluidSynthAudioWay>& ways);
    ~FluidSynthBackend() override;
    FluidSynthBackend(const FluidSynthBackend&) = delete;
    FluidSynthBackend& operator=(const FluidSynthBackend&) = delete;

    void sendShortMessage(std::uint32_t packed) override;
    std::string describe() const override;
    bool isGone() const override;

    // The synthesizer and the clock of its rendering, which go together.
    struct Synth;

private:
    explicit FluidSynthBackend(std::shared_ptr<Synth> synth);

    std::shared_ptr<Synth> m_synth;
    fluid_audio_driver_t* m_driver = nullptr;
    std::string m_audioDriver;
    // The rendering clock when last looked at, and when it was seen to move.
    unsigned m_startedMs = 0;
    mutable bool m_rendering = false;
    mutable unsigned m_renderedMs = 0;
    mutable std::chrono::steady_clock::time_point m_renderedSeenAt;
};

}  // namespace tonkelin
