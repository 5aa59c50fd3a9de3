#include "platform/midi/fluidsynth/fluidsynth_engine.h"

#include <malloc.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/midi/fluidsynth/fluidsynth_library.h"
#include "platform/midi/fluidsynth/soundfont_file.h"
#include "platform/midi/fluidsynth/soundfont_image.h"
#include "platform/midi/fluidsynth/vorbis_library.h"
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

namespace {

// The images being loaded, by the name FluidSynth is given for each. FluidSynth's loader
// callbacks get only a name; a name is never given twice, so that FluidSynth's sample cache,
// which goes by name, never mistakes one image for another.
struct ImagesLoading {
    std::mutex mutex;
    std::map<std::string, const SoundFontImage*> byName;
};

ImagesLoading& imagesLoading() {
    static ImagesLoading* const instance = new ImagesLoading;  // outlives any synthesizer
    return *instance;
}

struct OpenImage {
    const SoundFontImage* image;
    fluid_long_long_t position = 0;
};

void* openImage(const char* name) {
    ImagesLoading& loading = imagesLoading();
    std::lock_guard<std::mutex> lock(loading.mutex);
    auto it = loading.byName.find(name);
    if (it == loading.byName.end()) return nullptr;
    return new OpenImage{it->second};
}

// Copies `bytes` on a few threads, each a run of whole pages of its own. FluidSynth reads an
// instrument's samples into memory it has just allocated, whose every page the kernel gives
// on first touch: on one thread those faults took most of the load's time (27 of 32 ms for
// 45 MB on the machine this was measured on).
void copyOnThreads(char* to, const char* from, std::size_t bytes) {
    constexpr std::size_t kPerThreadAtLeast = std::size_t(4) << 20;
    constexpr std::size_t kPage = 4096;
    const std::size_t threads = std::min<std::size_t>(
        std::size_t(std::clamp(QThread::idealThreadCount(), 1, 8)), bytes / kPerThreadAtLeast);
    if (threads < 2) {
        std::memcpy(to, from, bytes);
        return;
    }
    const std::size_t share = (bytes / threads + kPage - 1) / kPage * kPage;
    std::vector<std::thread> helpers;
    for (std::size_t at = share; at < bytes; at += share) {
        helpers.emplace_back([=] { std::memcpy(to + at, from + at, std::min(share, bytes - at)); });
    }
    std::memcpy(to, from, std::min(share, bytes));
    for (std::thread& helper : helpers) helper.join();
}

int readImage(void* buffer, fluid_long_long_t count, void* handle) {
    auto* open = static_cast<OpenImage*>(handle);
    const auto size = static_cast<fluid_long_long_t>(open->image->size());
    if (count < 0 || count > size - open->position) return FLUID_FAILED;
    copyOnThreads(static_cast<char*>(buffer), open->image->data() + open->position,
                  std::size_t(count));
    open->position += count;
    return FLUID_OK;
}

int seekImage(void* handle, fluid_long_long_t offset, int origin) {
    auto* open = static_cast<OpenImage*>(handle);
    const auto size = static_cast<fluid_long_long_t>(open->image->size());
    fluid_long_long_t position = offset;
    if (origin == SEEK_CUR) {
        position += open->position;
    } else if (origin == SEEK_END) {
        position += size;
    } else if (origin != SEEK_SET) {
        return FLUID_FAILED;
    }
    if (position < 0 || position > size) return FLUID_FAILED;
    open->position = position;
    return FLUID_OK;
}

fluid_long_long_t tellImage(void* handle) {
    return static_cast<OpenImage*>(handle)->position;
}

int closeImage(void* handle) {
    delete static_cast<OpenImage*>(handle);
    return FLUID_OK;
}

}  // namespace

std::unique_ptr<FluidSynthEngine> FluidSynthEngine::create(const std::string& soundFont,
                                                           double sampleRate, ApiLock apiLock) {
    std::unique_ptr<FluidSynthEngine> engine = createUnloaded(soundFont, sampleRate, apiLock);
    if (!engine || !engine->loadSoundFont()) return nullptr;
    return engine;
}

std::unique_ptr<FluidSynthEngine> FluidSynthEngine::createUnloaded(const std::string& soundFont,
                                                                   double sampleRate,
                                                                   ApiLock apiLock) {
    // Other formats would go to loaders that report on stderr; none is a GM SoundFont.
    if (!isSoundFont(soundFont)) {
        qCDebug(lcTonkelin) << "Not a SoundFont:" << soundFont.c_str();
        return nullptr;
    }
    if (!libraryLoads()) return nullptr;
    const FluidSynthLibrary& fluid = *fluidSynthLibrary();
    std::unique_ptr<FluidSynthEngine> engine(new FluidSynthEngine(fluid));
    engine->m_soundFont = soundFont;
    engine->m_settings = fluid.new_settings();
    if (engine->m_settings == nullptr) return nullptr;
    fluid.settings_setnum(engine->m_settings, "synth.sample-rate", sampleRate);
    fluid.settings_setint(engine->m_settings, "synth.threadsafe-api",
                          apiLock == ApiLock::On ? 1 : 0);
    // An instrument's image holds only what it plays: FluidSynth loads all of it at once,
    // and never goes back for samples.
    fluid.settings_setint(engine->m_settings, "synth.dynamic-sample-loading", 0);
    engine->m_synth = fluid.new_synth(engine->m_settings);
    if (engine->m_synth == nullptr) return nullptr;
    // Tried before FluidSynth's own file loader, which cannot open an image's name.
    fluid_sfloader_t* loader = fluid.new_defsfloader(engine->m_settings);
    if (loader == nullptr) return nullptr;
    if (fluid.sfloader_set_callbacks(loader, openImage, readImage, seekImage, tellImage,
                                     closeImage) != FLUID_OK) {
        fluid.delete_sfloader(loader);
        return nullptr;
    }
    fluid.synth_add_sfloader(engine->m_synth, loader);
    return engine;
}

bool FluidSynthEngine::loadSoundFont() {
    m_file = SoundFontFile::open(m_soundFont);
    if (!m_file) return false;
    if (m_file->compressed() && vorbisLibrary() == nullptr) return false;
    // The piano on every channel but the percussion channel, whose kit (as any other
    // instrument) is loaded when a program change chooses it.
    if (const std::optional<std::size_t> piano = m_file->presetFor(0, false)) {
        if (loadedPreset(*piano) < 0) {
            qCDebug(lcTonkelin) << "FluidSynth cannot load" << m_soundFont.c_str();
            return false;
        }
    }
    for (int channel = 0; channel < kChannels; ++channel) {
        if (channel != kPercussionChannel) choose(channel, 0);
    }
    return true;
}

FluidSynthEngine::FluidSynthEngine(const FluidSynthLibrary& fluid) : m_fluid(fluid) {}

FluidSynthEngine::~FluidSynthEngine() {
    if (m_synth != nullptr) m_fluid.delete_synth(m_synth);
    if (m_settings != nullptr) m_fluid.delete_settings(m_settings);
    // What the synthesizer allocated came mostly from the arena of the thread that made it,
    // which keeps freed pages for itself: given back, a synthesizer that could not play (no
    // audio output starts) leaves little behind.
    malloc_trim(0);
}

SoundFontImage::Sf3Level FluidSynthEngine::sf3Level() const {
    int major = 0, minor = 0, micro = 0;
    m_fluid.version(&major, &minor, &micro);
    return major > 2 || (major == 2 && minor >= 4) ? SoundFontImage::Sf3Level::ScaledToPeak
                                                   : SoundFontImage::Sf3Level::AsDecoded;
}

void FluidSynthEngine::prepare(std::uint32_t packed) {
    const ShortMessageBytes bytes = unpackShortMessage(packed);
    if (bytes.size == 0 || (bytes.data[0] & 0xF0) != 0xC0 || !m_file) return;
    const int channel = bytes.data[0] & 0x0F;
    const std::optional<std::size_t> preset =
        m_file->presetFor(bytes.data[1], channel == kPercussionChannel);
    if (!preset || m_loaded.count(*preset) != 0 || m_prepared.count(*preset) != 0) return;
    std::unique_ptr<SoundFontImage> image = SoundFontImage::build(
        *m_file, *preset, {kLowestKey, kHighestKey, kVelocity}, vorbisLibrary(), sf3Level());
    if (image) m_prepared[*preset] = std::move(image);
}

int FluidSynthEngine::loadedPreset(std::size_t preset) {
    if (auto it = m_loaded.find(preset); it != m_loaded.end()) return it->second;
    std::unique_ptr<SoundFontImage> image;
    if (auto it = m_prepared.find(preset); it != m_prepared.end()) {
        image = std::move(it->second);
        m_prepared.erase(it);
    } else {
        image = SoundFontImage::build(*m_file, preset, {kLowestKey, kHighestKey, kVelocity},
                                      vorbisLibrary(), sf3Level());
    }
    if (!image) return -1;
    static std::atomic<unsigned> images{0};
    const std::string name = "tonkelin-soundfont-image:" + std::to_string(++images);
    ImagesLoading& loading = imagesLoading();
    {
        std::lock_guard<std::mutex> lock(loading.mutex);
        loading.byName[name] = image.get();
    }
    const int id = m_fluid.synth_sfload(m_synth, name.c_str(), 0);
    {
        std::lock_guard<std::mutex> lock(loading.mutex);
        loading.byName.erase(name);
    }
    image.reset();
    // The image's pages, and FluidSynth's while it read it, go back to the system.
    malloc_trim(0);
    if (id == FLUID_FAILED) return -1;
    m_loaded[preset] = id;
    return id;
}

void FluidSynthEngine::choose(int channel, int program) {
    if (!m_file) return;
    const std::optional<std::size_t> preset =
        m_file->presetFor(program, channel == kPercussionChannel);
    const int id = preset ? loadedPreset(*preset) : -1;
    if (id < 0) {
        // Silent, as FluidSynth leaves a channel whose program it cannot find.
        m_fluid.synth_unset_program(m_synth, channel);
        return;
    }
    const char* header = m_file->table(SoundFontFile::Phdr).record(*preset);
    m_fluid.synth_program_select(m_synth, channel, id, soundFontWord(header + 22),
                                 soundFontWord(header + 20));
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
            choose(channel, first);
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

void FluidSynthEngine::render(float* left, float* right, int frames) {
    m_fluid.synth_write_float(m_synth, frames, left, 0, 1, right, 0, 1);
}

void FluidSynthEngine::renderInterleaved(float* samples, int frames) {
    m_fluid.synth_write_float(m_synth, frames, samples, 0, 2, samples, 1, 2);
}

}  // namespace tonkelin
