#include "platform/midi/fluidsynth/fluidsynth_backend.h"

#include <algorithm>
#include <atomic>

#include "platform/bounded_call.h"
#include "platform/log.h"
#include "platform/midi/alsa_environment.h"
#include "platform/midi/fluidsynth/fluidsynth_library.h"
#include "platform/midi/jack_environment.h"
#include "platform/midi/midi_destination.h"

namespace tonkelin {

namespace {

bool uses(const std::vector<FluidSynthAudioWay>& ways, FluidSynthAudio audio) {
    return std::any_of(ways.begin(), ways.end(),
                       [audio](const FluidSynthAudioWay& way) { return way.audio == audio; });
}

}  // namespace

void FluidSynthBackend::applyBuffering(const FluidSynthLibrary& fluid, fluid_settings_t* settings,
                                       FluidSynthAudio audio, PulseServer server) {
    const AudioBuffering buffering =
        audio == FluidSynthAudio::PulseAudio && server == PulseServer::PipeWire
            ? kPipeWirePulseBuffering
            : kDeviceBuffering;
    fluid.settings_setint(settings, "audio.periods", buffering.periods);
    fluid.settings_setint(settings, "audio.period-size", buffering.periodSize);
    fluid.settings_setint(settings, "audio.pulseaudio.adjust-latency",
                          buffering.capServerBuffer ? 0 : 1);
}

struct FluidSynthBackend::Synth {
    explicit Synth(std::unique_ptr<FluidSynthEngine> synth) : engine(std::move(synth)) {
        const FluidSynthLibrary& fluid = engine->library();
        // Registered before any audio runs: the synthesizer's timers are not for two threads.
        clock = fluid.new_sequencer2(0);
        if (clock != nullptr && fluid.sequencer_register_fluidsynth(clock, engine->synth()) < 0) {
            fluid.delete_sequencer(clock);
            clock = nullptr;
        }
    }
    ~Synth() {
        if (clock != nullptr) engine->library().delete_sequencer(clock);
    }
    // Milliseconds of audio rendered.
    unsigned renderedMs() const {
        return clock != nullptr ? engine->library().sequencer_get_tick(clock) : 0;
    }

    const std::unique_ptr<FluidSynthEngine> engine;
    fluid_sequencer_t* clock = nullptr;
};

FluidSynthBackend::FluidSynthBackend(std::shared_ptr<Synth> synth) : m_synth(std::move(synth)) {}

std::unique_ptr<FluidSynthBackend> FluidSynthBackend::open(
    const std::string& soundFont, const std::vector<FluidSynthAudioWay>& ways) {
    if (uses(ways, FluidSynthAudio::Jack)) prepareJackLibrary();
    if (uses(ways, FluidSynthAudio::Alsa)) prepareAlsaLibrary();
    // The SoundFont is read only once some audio driver runs: with no audio output, no
    // candidate's file is read at all.
    std::unique_ptr<FluidSynthEngine> engine = FluidSynthEngine::createUnloaded(soundFont);
    if (!engine) return nullptr;

    const FluidSynthLibrary& fluid = engine->library();
    fluid_settings_t* settings = engine->settings();
    fluid.settings_setstr(settings, "audio.jack.id", kMidiClientName);
    fluid.settings_setint(settings, "audio.jack.autoconnect", 1);

    // A look at the socket, on this thread: the window never waits for it.
    const PulseServer pulseServer =
        uses(ways, FluidSynthAudio::PulseAudio) ? lookAtPulseServer() : PulseServer::Unknown;
    std::unique_ptr<FluidSynthBackend> backend(
        new FluidSynthBackend(std::make_shared<Synth>(std::move(engine))));
    for (const FluidSynthAudioWay& way : ways) {
        if (way.audio == FluidSynthAudio::Jack && !jackServerNameUsable()) continue;
        const char* const driver = way.driver;
        fluid.settings_setstr(settings, "audio.driver", driver);
        applyBuffering(fluid, settings, way.audio, pulseServer);
        std::shared_ptr<Synth> synth = backend->m_synth;
        auto started = std::make_shared<std::atomic<fluid_audio_driver_t*>>(nullptr);
        if (!runWithin(kForeignCallLimit, [synth, started] {
                const FluidSynthEngine& engine = *synth->engine;
                started->store(
                    engine.library().new_audio_driver(engine.settings(), engine.synth()));
            })) {
            // It may still start and pull samples from the synthesizer: leave both to it.
            qCDebug(lcTonkelin) << "FluidSynth audio driver" << driver << "hangs";
            keepForever(synth);
            backend->m_synth.reset();
            return nullptr;
        }
        backend->m_driver = started->load();
        if (backend->m_driver != nullptr) {
            // The driver renders silence meanwhile; a SoundFont that does not load takes it
            // down with the synthesizer (the next candidate may).
            if (!backend->m_synth->engine->loadSoundFont()) return nullptr;
            // Silence is counted from the start of the audio, however long that took.
            backend->m_startedMs = backend->m_synth->renderedMs();
            backend->m_renderedMs = backend->m_startedMs;
            backend->m_renderedSeenAt = std::chrono::steady_clock::now();
            backend->m_audioDriver = driver;
            return backend;
        }
        qCDebug(lcTonkelin) << "FluidSynth audio driver" << driver << "does not start";
    }
    return nullptr;
}

FluidSynthBackend::~FluidSynthBackend() {
    // The driver first: it pulls samples from the synth until it is gone.
    if (m_driver == nullptr) return;
    fluid_audio_driver_t* driver = m_driver;
    std::shared_ptr<Synth> synth = m_synth;
    if (!runWithin(kForeignCallLimit,
                   [driver, synth] { synth->engine->library().delete_audio_driver(driver); })) {
        qCDebug(lcTonkelin) << "FluidSynth audio driver" << m_audioDriver.c_str()
                            << "does not stop; left behind";
        keepForever(synth);
    }
}

void FluidSynthBackend::sendShortMessage(std::uint32_t packed) {
    m_synth->engine->handleShortMessage(packed);
}

bool FluidSynthBackend::isGone() const {
    const auto now = std::chrono::steady_clock::now();
    const unsigned rendered = m_synth->renderedMs();
    if (rendered != m_renderedMs || m_synth->clock == nullptr) {
        // A stream's first buffers go out before the server has started pulling it.
        m_rendering = m_rendering || rendered - m_startedMs >= kRunningMs;
        m_renderedMs = rendered;
        m_renderedSeenAt = now;
    }
    return now - m_renderedSeenAt > (m_rendering ? kSilentLimit : kStartLimit);
}

std::string FluidSynthBackend::describe() const {
    return "FluidSynth (" + m_synth->engine->soundFont() + ") via " + m_audioDriver;
}

}  // namespace tonkelin
