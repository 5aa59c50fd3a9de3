#pragma once

#include <cstddef>
#include <memory>

namespace tonkelin {

class SoundFontFile;
struct VorbisLibrary;

// One preset of a SoundFont file written out as an SF2 SoundFont of its own, in memory, for
// FluidSynth to load with all its samples at once: only the zones that can sound on the
// keys and at the velocity the program plays, their instruments and samples. Generators and
// modulators are copied as the file has them, their instrument and sample numbers renumbered;
// an SF3's samples are decoded (on several threads), ROM samples left out.
class SoundFontImage {
public:
    // What the program plays: note-ons of this one velocity on these keys.
    struct Played {
        int lowKey;
        int highKey;
        int velocity;
    };

    // How an SF3's samples come out of decoding, as the FluidSynth in use has them when it
    // reads the file itself: as decoded (before 2.4), or each scaled to just below full scale
    // by its own peak (2.4 on, which asks libsndfile to scale them so that none clips).
    enum class Sf3Level { AsDecoded, ScaledToPeak };

    // Null when a sample cannot be read (the file has changed) or decoded, or an SF3 is given
    // without `vorbis`.
    static std::unique_ptr<SoundFontImage> build(const SoundFontFile& file, std::size_t preset,
                                                 Played played, const VorbisLibrary* vorbis,
                                                 Sf3Level level = Sf3Level::AsDecoded);

    const char* data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }

private:
    SoundFontImage(std::unique_ptr<char[]> data, std::size_t size)
        : m_data(std::move(data)), m_size(size) {}

    std::unique_ptr<char[]> m_data;
    std::size_t m_size;
};

}  // namespace tonkelin
