#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tonkelin {

// A SoundFont file (SF2, or SF3 with Ogg Vorbis samples), its preset, instrument and sample
// tables read and checked whole, its sample data left in the file and read when wanted.
// Every index in the tables (bags, generators, modulators, instruments, samples, a sample's
// place in the sample data) is checked on opening: a malformed file is refused, and nothing
// read later from the tables reaches outside them.
//
// The file stays open: whatever becomes of its path later (removed, renamed over, a link
// pointed elsewhere), samples are read from the file as it was. A file changed in place (its
// size or modification time differ from when it was opened, or a read comes short) gives no
// samples from then on. Its change time is not looked at: removing the path moves it too.
class SoundFontFile {
public:
    // The table records as the file has them, little-endian, each table ending in its
    // terminal record.
    struct Table {
        std::vector<char> bytes;
        std::size_t recordSize = 0;
        std::size_t records() const { return bytes.size() / recordSize; }
        const char* record(std::size_t index) const { return bytes.data() + index * recordSize; }
    };
    enum TableId { Phdr, Pbag, Pmod, Pgen, Inst, Ibag, Imod, Igen, Shdr, kTableCount };

    // Null when the file cannot be opened or is not a well-formed SoundFont.
    static std::unique_ptr<SoundFontFile> open(const std::string& path);
    ~SoundFontFile();
    SoundFontFile(const SoundFontFile&) = delete;
    SoundFontFile& operator=(const SoundFontFile&) = delete;

    const Table& table(TableId id) const { return m_tables[id]; }
    // SF3: samples are Ogg Vorbis streams, their start and end in bytes.
    bool compressed() const { return m_versionMajor == 3; }
    // Bytes of sample data (the smpl chunk), and of the 24-bit extension used with it (the
    // sm24 chunk, one byte a sample word; 0 when there is none that FluidSynth would use).
    std::uint32_t sampleDataBytes() const { return m_smplSize; }
    std::uint32_t sample24Bytes() const { return m_sm24Size; }

    // The preset a program change to `program` chooses, by FluidSynth's rules: bank 0 (the
    // percussion bank 128 if `percussion`) and the program, else program 0 in that bank. None
    // when neither is there.
    std::optional<std::size_t> presetFor(int program, bool percussion) const;

    // Reads `size` bytes at `offset` in the sample data (or its 24-bit extension) into `into`.
    // False, with nothing promised of `into`, once the file has changed.
    bool readSampleData(std::uint64_t offset, std::size_t size, char* into) const;
    bool readSample24Data(std::uint64_t offset, std::size_t size, char* into) const;

private:
    SoundFontFile() = default;
    bool read(std::uint64_t position, std::size_t size, char* into) const;
    bool parse();
    bool unchanged() const;

    int m_fd = -1;
    // What the file was when opened.
    off_t m_size = 0;
    struct timespec m_modified {};
    // Reads may come from several threads at once.
    mutable std::atomic<bool> m_gone{false};

    int m_versionMajor = 0;
    int m_versionMinor = 0;
    std::uint64_t m_smplAt = 0;
    std::uint32_t m_smplSize = 0;
    std::uint64_t m_sm24At = 0;
    std::uint32_t m_sm24Size = 0;
    Table m_tables[kTableCount];
};

// Little-endian fields of a table record.
inline std::uint16_t soundFontWord(const char* at) {
    return std::uint16_t(std::uint8_t(at[0]) | std::uint8_t(at[1]) << 8);
}
inline std::uint32_t soundFontDword(const char* at) {
    return std::uint32_t(soundFontWord(at)) | std::uint32_t(soundFontWord(at + 2)) << 16;
}

}  // namespace tonkelin
