#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/midi/fluidsynth/soundfont_image.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace tonkelin {

struct FluidSynthLibrary;
class SoundFontFile;

// The built-in synthesizer: FluidSynth with one General MIDI SoundFont, playing short
// messages. It makes no sound by itself; an audio driver pulls its samples, or a test
// renders them offline.
class FluidSynthEngine {
public:
    static constexpr double kSampleRate = 48000.0;

    // Whether FluidSynth guards every call with its own lock (On), or the caller lets only
    // one thread at a time at the synthesizer (Off; no lock is then taken in rendering).
    enum class ApiLock { On, Off };

    // Reads the SoundFont's tables and loads the piano: only what sounds at velocity 127 on
    // keys 36..95, the notes the program plays. Another instrument is loaded the same way by
    // the program change that first chooses it, on that call's thread, and stays. The file is
    // kept open, and read from as it was whatever becomes of its path; changed in place, it
    // gives no further instrument (one first chosen then is silent). Null when the SoundFont
    // cannot be read or loaded, or FluidSynth (for an SF3, libvorbisfile) is missing.
    static std::unique_ptr<FluidSynthEngine> create(const std::string& soundFont,
                                                    double sampleRate = kSampleRate,
                                                    ApiLock apiLock = ApiLock::On);
    // The same in two steps: the synthesizer without its SoundFont, which renders silence
    // (null when FluidSynth is missing or `soundFont` is not one by its header, which is all
    // of the file read so far), and then the SoundFont loaded into it, which may be done
    // while audio renders it (with ApiLock::On).
    static std::unique_ptr<FluidSynthEngine> createUnloaded(const std::string& soundFont,
                                                            double sampleRate = kSampleRate,
                                                            ApiLock apiLock = ApiLock::On);
    bool loadSoundFont();
    ~FluidSynthEngine();
    FluidSynthEngine(const FluidSynthEngine&) = delete;
    FluidSynthEngine& operator=(const FluidSynthEngine&) = delete;

    // Whether the FluidSynth library is there to load (it is loaded on first use).
    static bool libraryLoads();
    // The SoundFont the FluidSynth library is configured with; may not exist.
    static std::string configuredSoundFont();
    // Whether the file is a SoundFont (SF2 or SF3) by its header.
    static bool isSoundFont(const std::string& path);

    // What the program plays, and so all an instrument is loaded for.
    static constexpr int kLowestKey = 36;
    static constexpr int kHighestKey = 95;
    static constexpr int kVelocity = 127;

    // Note on/off, program change and the other channel messages; the rest is dropped. A
    // program change loads the instrument first, if it is not loaded yet.
    void handleShortMessage(std::uint32_t packed);
    // Builds what the program change `packed` is to load, if it is not loaded yet, without
    // touching the synthesizer: rendering may go on meanwhile (a caller that lets one thread
    // at a time at the synthesizer holds it only for handleShortMessage). Other messages are
    // ignored. Call it on the thread that calls handleShortMessage with program changes.
    void prepare(std::uint32_t packed);

    // Renders `frames` stereo frames into the two buffers, for use without an audio driver.
    void render(float* left, float* right, int frames);
    // The same, interleaved left and right into one buffer of 2 × `frames` samples.
    void renderInterleaved(float* samples, int frames);

    const std::string& soundFont() const { return m_soundFont; }
    fluid_settings_t* settings() const { return m_settings; }
    fluid_synth_t* synth() const { return m_synth; }
    const FluidSynthLibrary& library() const { return m_fluid; }

private:
    static constexpr int kChannels = 16;
    static constexpr int kPercussionChannel = 9;

    explicit FluidSynthEngine(const FluidSynthLibrary& fluid);
    // The FluidSynth SoundFont of the file's preset `preset`, loaded now if it is not yet;
    // -1 when it cannot be.
    int loadedPreset(std::size_t preset);
    // How this FluidSynth would have an SF3's samples, read from the file itself.
    SoundFontImage::Sf3Level sf3Level() const;
    // Chooses on `channel` what a program change to `program` chooses.
    void choose(int channel, int program);

    const FluidSynthLibrary& m_fluid;

    std::string m_soundFont;
    std::unique_ptr<SoundFontFile> m_file;
    fluid_settings_t* m_settings = nullptr;
    // FluidSynth's SoundFont of each preset loaded, by the preset's place in the file.
    std::map<std::size_t, int> m_loaded;
    // Images built by prepare() and not loaded yet.
    std::map<std::size_t, std::unique_ptr<SoundFontImage>> m_prepared;
    fluid_synth_t* m_synth = nullptr;
};

}  // namespace tonkelin
