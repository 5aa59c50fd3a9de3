#pragma once

#include <cstdint>
#include <memory>
#include <string>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace tonkelin {

struct FluidSynthLibrary;

// The built-in synthesizer: FluidSynth with one General MIDI SoundFont, playing short
// messages. It makes no sound by itself; an audio driver pulls its samples, or a test
// renders them offline.
class FluidSynthEngine {
public:
    static constexpr double kSampleRate = 48000.0;

    // Reads the whole SoundFont: the engine never goes back to the file, so it sounds the same
    // whatever becomes of the file later. Null when the SoundFont cannot be loaded (or
    // FluidSynth is missing).
    static std::unique_ptr<FluidSynthEngine> create(const std::string& soundFont,
                                                    double sampleRate = kSampleRate);
    ~FluidSynthEngine();
    FluidSynthEngine(const FluidSynthEngine&) = delete;
    FluidSynthEngine& operator=(const FluidSynthEngine&) = delete;

    // Whether the FluidSynth library is there to load (it is loaded on first use).
    static bool libraryLoads();
    // The SoundFont the FluidSynth library is configured with; may not exist.
    static std::string configuredSoundFont();
    // Whether the file is a SoundFont (SF2 or SF3) by its header.
    static bool isSoundFont(const std::string& path);

    // Note on/off, program change and the other channel messages; the rest is dropped.
    void handleShortMessage(std::uint32_t packed);

    // Renders `frames` stereo frames into the two buffers, for use without an audio driver.
    void render(float* left, float* right, int frames);

    const std::string& soundFont() const { return m_soundFont; }
    fluid_settings_t* settings() const { return m_settings; }
    fluid_synth_t* synth() const { return m_synth; }
    const FluidSynthLibrary& library() const { return m_fluid; }

private:
    explicit FluidSynthEngine(const FluidSynthLibrary& fluid) : m_fluid(fluid) {}

    const FluidSynthLibrary& m_fluid;

    std::string m_soundFont;
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
};

}  // namespace tonkelin
