#pragma once

#include <cstdint>
#include <memory>
#include <string>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace tonkelin {

struct FluidSynthLibrary;
class InMemorySoundFont;

// The built-in synthesizer: FluidSynth with one General MIDI SoundFont, playing short
// messages. It makes no sound by itself; an audio driver pulls its samples, or a test
// renders them offline.
class FluidSynthEngine {
public:
    static constexpr double kSampleRate = 48000.0;

    // Whether FluidSynth guards every call with its own lock (On), or the caller lets only
    // one thread at a time at the synthesizer (Off; no lock is then taken in rendering).
    enum class ApiLock { On, Off };

    // Reads the whole SoundFont file into memory and never goes back to it, so it sounds the
    // same whatever becomes of the file later. Only the piano's samples are loaded now;
    // another instrument's are loaded by the program change that first chooses it, on that
    // call's thread, and stay. Null when the SoundFont cannot be loaded (or FluidSynth is
    // missing).
    static std::unique_ptr<FluidSynthEngine> create(const std::string& soundFont,
                                                    double sampleRate = kSampleRate,
                                                    ApiLock apiLock = ApiLock::On);
    ~FluidSynthEngine();
    FluidSynthEngine(const FluidSynthEngine&) = delete;
    FluidSynthEngine& operator=(const FluidSynthEngine&) = delete;

    // Whether the FluidSynth library is there to load (it is loaded on first use).
    static bool libraryLoads();
    // The SoundFont the FluidSynth library is configured with; may not exist.
    static std::string configuredSoundFont();
    // Whether the file is a SoundFont (SF2 or SF3) by its header.
    static bool isSoundFont(const std::string& path);

    // Note on/off, program change and the other channel messages; the rest is dropped. A
    // program change loads the instrument's samples first, if they are not loaded yet.
    void handleShortMessage(std::uint32_t packed);

    // Renders `frames` stereo frames into the two buffers, for use without an audio driver.
    void render(float* left, float* right, int frames);
    // The same, interleaved left and right into one buffer of 2 × `frames` samples.
    void renderInterleaved(float* samples, int frames);

    const std::string& soundFont() const { return m_soundFont; }
    fluid_settings_t* settings() const { return m_settings; }
    fluid_synth_t* synth() const { return m_synth; }
    const FluidSynthLibrary& library() const { return m_fluid; }

    // The SoundFont file's bytes held in memory.
    std::size_t soundFontBytes() const;

private:
    static constexpr int kChannels = 16;
    static constexpr int kPercussionChannel = 9;

    explicit FluidSynthEngine(const FluidSynthLibrary& fluid);
    // Keeps the samples of the instrument now on `channel` loaded for good.
    void keepSamplesOf(int channel);

    const FluidSynthLibrary& m_fluid;

    std::string m_soundFont;
    std::unique_ptr<InMemorySoundFont> m_bytes;
    fluid_settings_t* m_settings = nullptr;
    int m_soundFontId = -1;
    fluid_synth_t* m_synth = nullptr;
};

}  // namespace tonkelin
