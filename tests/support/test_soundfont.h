#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tonkelin::test {

// A small SoundFont the tests write themselves: its samples computed, its presets and
// instruments described here, written out as SF2 or (its samples Ogg Vorbis encoded) SF3.
struct TestSoundFont {
    struct Generator {
        std::uint16_t kind;
        std::uint16_t amount;  // a range: low | high << 8
    };
    struct Modulator {
        std::uint16_t source, destination;
        std::int16_t amount;
        std::uint16_t amountSource, transform;
    };
    struct Zone {
        std::vector<Generator> generators;
        std::vector<Modulator> modulators;
    };
    struct Sample {
        std::string name;
        std::vector<std::int16_t> words;
        std::uint32_t loopStart = 0, loopEnd = 0;  // from the sample's start
        std::uint32_t rate = 48000;
        std::uint8_t pitch = 60;
        std::uint16_t link = 0;
        std::uint16_t type = 1;  // mono 1, right 2, left 4; ROM | 0x8000
    };
    struct Instrument {
        std::string name;
        std::vector<Zone> zones;
    };
    struct Preset {
        std::string name;
        std::uint16_t program = 0, bank = 0;
        std::vector<Zone> zones;
    };

    std::vector<Preset> presets;
    std::vector<Instrument> instruments;
    std::vector<Sample> samples;

    // The file's bytes: SF2, or SF3 with every sample Ogg Vorbis encoded.
    std::string write(bool compressed) const;

    // A few presets of what a General MIDI SoundFont has: instruments split by key range
    // and by velocity, a stereo pair, looped and unlooped sine and saw samples, a preset and
    // an instrument with a global zone, modulators, zones that never sound on the keys the
    // program plays or at its velocity, a ROM sample, a preset outside bank 0 and the
    // percussion bank's kit. Programs 0, 1, 4, 5, 6 and 19 are there; the others fall back
    // to program 0.
    static TestSoundFont generalMidiLike();
};

// Generator kinds the fixture uses.
namespace generator {
constexpr std::uint16_t kPan = 17;
constexpr std::uint16_t kReleaseVolEnv = 38;
constexpr std::uint16_t kInstrument = 41;
constexpr std::uint16_t kKeyRange = 43;
constexpr std::uint16_t kVelocityRange = 44;
constexpr std::uint16_t kInitialAttenuation = 48;
constexpr std::uint16_t kCoarseTune = 51;
constexpr std::uint16_t kSampleId = 53;
constexpr std::uint16_t kSampleModes = 54;
}  // namespace generator

}  // namespace tonkelin::test
