#include "platform/fluidsynth_backend.h"

#include <fluidsynth.h>

#include <algorithm>

#include "platform/jack_environment.h"
#include "platform/log.h"
#include "platform/midi_discovery.h"

namespace tonkelin {

FluidSynthBackend::FluidSynthBackend(std::unique_ptr<FluidSynthEngine> engine)
    : m_engine(std::move(engine)) {}

std::unique_ptr<FluidSynthBackend> FluidSynthBackend::open(
    const std::string& soundFont, const std::vector<std::string>& audioDrivers) {
    if (std::find(audioDrivers.begin(), audioDrivers.end(), "jack") != audioDrivers.end()) {
        prepareJackLibrary();
    }
    std::unique_ptr<FluidSynthEngine> engine = FluidSynthEngine::create(soundFont);
    if (!engine) return nullptr;

    fluid_settings_t* settings = engine->settings();
    fluid_settings_setint(settings, "audio.periods", kAudioPeriods);
    fluid_settings_setint(settings, "audio.period-size", kAudioPeriodSize);
    // PulseAudio keeps the whole path, its own buffering included, to that length.
    fluid_settings_setint(settings, "audio.pulseaudio.adjust-latency", 1);
    fluid_settings_setstr(settings, "audio.jack.id", kMidiClientName);
    fluid_settings_setint(settings, "audio.jack.autoconnect", 1);

    std::unique_ptr<FluidSynthBackend> backend(new FluidSynthBackend(std::move(engine)));
    for (const std::string& driver : audioDrivers) {
        fluid_settings_setstr(settings, "audio.driver", driver.c_str());
        backend->m_driver = new_fluid_audio_driver(settings, backend->m_engine->synth());
        if (backend->m_driver != nullptr) {
            backend->m_audioDriver = driver;
            return backend;
        }
        qCDebug(lcTonkelin) << "FluidSynth audio driver" << driver.c_str() << "does not start";
    }
    return nullptr;
}

FluidSynthBackend::~FluidSynthBackend() {
    // The driver first: it pulls samples from the synth until it is gone.
    if (m_driver != nullptr) delete_fluid_audio_driver(m_driver);
}

void FluidSynthBackend::sendShortMessage(std::uint32_t packed) {
    m_engine->handleShortMessage(packed);
}

std::string FluidSynthBackend::describe() const {
    return "FluidSynth (" + m_engine->soundFont() + ") via " + m_audioDriver;
}

}  // namespace tonkelin
