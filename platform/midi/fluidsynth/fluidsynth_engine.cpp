#include "platform/midi/fluidsynth/fluidsynth_engine.h"

#include <malloc.h>

#include <cstring>
#include <fstream>

#include "platform/log.h"
#include "platform/midi/fluidsynth/fluidsynth_library.h"
#include "platform/midi/fluidsynth/in_memory_soundfont.h"
#include "platform/midi/short_message.h"

namespace tonkelin {

bool FluidSynthEngine::libraryLoads() {
    return fluidSynthLibrary() != nullptr;
}

std::string FluidSynthEngine::configuredSoundFont() {
    const FluidSynthLibrary* fluid = fluidSynthLibrary();
    if (fluid == nullptr) return {};
    fluid_settings_t* settings = fluid->new_settings();
    if (settings == nullptr) return {};
    std::string path;
    char* value = nullptr;
    if (fluid->settings_getstr_default(settings, "synth.default-soundfont", &value) == FLUID_OK &&
        value != nullptr) {
        path = value;
    }
    fluid->delete_settings(settings);
    return path;
}

bool FluidSynthEngine::isSoundFont(const std::string& path) {
    // SF2 and SF3 alike: a RIFF file of form "sfbk". Read here rather than by FluidSynth, so
    // that looking for SoundFonts does not load the library.
    std::ifstream file(path, std::ios::binary);
    char header[12] = {};
    if (!file.read(header, sizeof header)) return false;
    return std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "sfbk", 4) == 0;
}

std::unique_ptr<FluidSynthEngine> FluidSynthEngine::create(const std::string& soundFont,
                                                           double sampleRate, ApiLock apiLock) {
    // Other formats would go to loaders that report on stderr; none is a GM SoundFont.
    if (!isSoundFont(soundFont)) {
        qCDebug(lcTonkelin) << "Not a SoundFont:" << soundFont.c_str();
        return nullptr;
    }
    if (!libraryLoads()) return nullptr;
    const FluidSynthLibrary& fluid = *fluidSynthLibrary();
    std::unique_ptr<FluidSynthEngine> engine(new FluidSynthEngine(fluid));
    engine->m_soundFont = soundFont;
    engine->m_bytes = InMemorySoundFont::read(soundFont);
    if (!engine->m_bytes) {
        qCDebug(lcTonkelin) << "Cannot read" << soundFont.c_str();
        return nullptr;
    }
    engine->m_settings = fluid.new_settings();
    if (engine->m_settings == nullptr) return nullptr;
    fluid.settings_setnum(engine->m_settings, "synth.sample-rate", sampleRate);
    fluid.settings_setint(engine->m_settings, "synth.threadsafe-api",
                          apiLock == ApiLock::On ? 1 : 0);
    // An instrument's samples are loaded (and an SF3's decoded) when it is first chosen, on
    // the thread that chooses it, from the copy in memory: never from the file again, whose
    // path may hold something else by then (FluidSynth crashes on samples it cannot read).
    fluid.settings_setint(engine->m_settings, "synth.dynamic-sample-loading", 1);
    engine->m_synth = fluid.new_synth(engine->m_settings);
    if (engine->m_synth == nullptr) return nullptr;
    // Tried before FluidSynth's own file loader, which cannot open the copy's name.
    fluid_sfloader_t* loader = InMemorySoundFont::loader(fluid, engine->m_settings);
    if (loader == nullptr) return nullptr;
    fluid.synth_add_sfloader(engine->m_synth, loader);
    engine->m_soundFontId = fluid.synth_sfload(engine->m_synth, engine->m_bytes->name().c_str(), 0);
    if (engine->m_soundFontId == FLUID_FAILED) {
        qCDebug(lcTonkelin) << "FluidSynth cannot load" << soundFont.c_str();
        return nullptr;
    }
    // The piano on every channel but the percussion channel, whose kit (as any other
    // instrument) is loaded when a program change chooses it: a large SoundFont's kit takes
    // as long to decode as its piano.
    for (int channel = 0; channel < kChannels; ++channel) {
        if (channel == kPercussionChannel) continue;
        fluid.synth_program_select(engine->m_synth, channel, engine->m_soundFontId, 0, 0);
    }
    engine->keepSamplesOf(0);
    return engine;
}

FluidSynthEngine::FluidSynthEngine(const FluidSynthLibrary& fluid) : m_fluid(fluid) {}

std::size_t FluidSynthEngine::soundFontBytes() const {
    return m_bytes->size();
}

FluidSynthEngine::~FluidSynthEngine() {
    // The synthesizer first: its SoundFont reads from the copy in memory.
    if (m_synth != nullptr) m_fluid.delete_synth(m_synth);
    if (m_settings != nullptr) m_fluid.delete_settings(m_settings);
    m_bytes.reset();
    // What the synthesizer allocated came mostly from the arena of the thread that made it,
    // which keeps freed pages for itself: given back, a synthesizer that could not play (no
    // audio output starts) leaves little behind.
    malloc_trim(0);
}

void FluidSynthEngine::handleShortMessage(std::uint32_t packed) {
    const ShortMessageBytes bytes = unpackShortMessage(packed);
    if (bytes.size == 0) return;
    const int status = bytes.data[0] & 0xF0;
    const int channel = bytes.data[0] & 0x0F;
    const int first = bytes.data[1];
    const int second = bytes.data[2];
    switch (status) {
        case 0x80:
            m_fluid.synth_noteoff(m_synth, channel, first);
            break;
        case 0x90:
            // A note-on of velocity 0 ends the note.
            if (second == 0) {
                m_fluid.synth_noteoff(m_synth, channel, first);
            } else {
                m_fluid.synth_noteon(m_synth, channel, first, second);
            }
            break;
        case 0xA0:
            m_fluid.synth_key_pressure(m_synth, channel, first, second);
            break;
        case 0xB0:
            m_fluid.synth_cc(m_synth, channel, first, second);
            break;
        case 0xC0:
            m_fluid.synth_program_change(m_synth, channel, first);
            keepSamplesOf(channel);
            break;
        case 0xD0:
            m_fluid.synth_channel_pressure(m_synth, channel, first);
            break;
        case 0xE0:
            m_fluid.synth_pitch_bend(m_synth, channel, first | (second << 7));
            break;
        default:
            break;
    }
}

void FluidSynthEngine::keepSamplesOf(int channel) {
    int soundFontId = 0, bank = 0, program = 0;
    if (m_fluid.synth_get_program(m_synth, channel, &soundFontId, &bank, &program) != FLUID_OK) {
        return;
    }
    // Pinned, an instrument's samples stay loaded when another is chosen: FluidSynth would
    // otherwise free them once their last note ends, on whichever thread calls it next (the
    // audio's, too), and load them again when the instrument comes back.
    m_fluid.synth_pin_preset(m_synth, soundFontId, bank, program);
}

void FluidSynthEngine::render(float* left, float* right, int frames) {
    m_fluid.synth_write_float(m_synth, frames, left, 0, 1, right, 0, 1);
}

void FluidSynthEngine::renderInterleaved(float* samples, int frames) {
    m_fluid.synth_write_float(m_synth, frames, samples, 0, 2, samples, 1, 2);
}

}  // namespace tonkelin
