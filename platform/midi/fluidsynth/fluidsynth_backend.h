#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/midi/fluidsynth/fluidsynth_engine.h"
#include "platform/midi/midi_backend.h"

typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

namespace tonkelin {

// The embedded synthesiser playing through the first audio driver that starts. An audio
// driver that does not start or stop within about a second (a JACK server that does not
// answer) is given up, and the synthesiser is left to it.
class FluidSynthBackend final : public MidiBackend {
public:
    // Audio buffering for drivers that take it: four periods of 128 frames at 48 kHz, 10.7 ms
    // in all, through ALSA. FluidSynth's PulseAudio driver asks the sound server to buffer a
    // single period (2.7 ms; the server adjusts its own latency to it): a key sounds soon,
    // and 128 frames keep the stream fed where 64 ran dry again and again. A JACK server
    // sets its own period.
    static constexpr int kAudioPeriods = 4;
    static constexpr int kAudioPeriodSize = 128;

    // Null when the SoundFont cannot be loaded or none of the FluidSynth audio drivers
    // named (tried in order) starts.
    static std::unique_ptr<FluidSynthBackend> open(const std::string& soundFont,
                                                   const std::vector<std::string>& audioDrivers);
    ~FluidSynthBackend() override;
    FluidSynthBackend(const FluidSynthBackend&) = delete;
    FluidSynthBackend& operator=(const FluidSynthBackend&) = delete;

    void sendShortMessage(std::uint32_t packed) override;
    std::string describe() const override;

    const std::string& audioDriver() const { return m_audioDriver; }

private:
    explicit FluidSynthBackend(std::shared_ptr<FluidSynthEngine> engine);

    std::shared_ptr<FluidSynthEngine> m_engine;
    fluid_audio_driver_t* m_driver = nullptr;
    std::string m_audioDriver;
};

}  // namespace tonkelin
