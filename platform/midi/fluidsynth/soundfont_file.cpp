/*
 * Opens a SoundFont, walks its nested chunks, loads the preset tables into memory and leaves the
 * sample bytes to be fetched on request. SoundFontFile::open records the file's size and
 * modification time first, because parse goes through the same read as later sample requests, and
 * read compares the file with them. parse takes the INFO, sdta and pdta lists in that order, then
 * checks the indices between tables, so that later code can follow them without checks of its own.
 * The reads share m_gone, which stays set once a change or a failed read has been seen.
 */
#include "platform/midi/fluidsynth/soundfont_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/log.h"

namespace tonkelin {

namespace {

// Generators of these two kinds carry an index instead of a sound parameter: 41 in pgen names an
// inst record, 53 in igen a shdr record.
constexpr int kInstrumentGenerator = 41;
constexpr int kSampleIdGenerator = 53;
constexpr std::uint16_t kRomSample = 0x8000;

// The id is four letters and the literal's terminating zero; only the four letters are compared
// with the file.
struct TableFormat {
    char id[5];
    std::size_t recordSize;
};
// The preset data's chunks, in the order the file has them.
constexpr TableFormat kTableFormats[SoundFontFile::kTableCount] = {
    {"phdr", 38}, {"pbag", 4},  {"pmod", 10}, {"pgen", 4},  {"inst", 22},
    {"ibag", 4},  {"imod", 10}, {"igen", 4},  {"shdr", 46},
};

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Headers (presets or instruments) whose zones are bags [bag(i), bag(i + 1)): the indices
// rise, and the last header's (the terminal one's) bag is there to end the zones before it.
bool headersFitBags(const SoundFontFile::Table& headers, std::size_t bagAt,
                    const SoundFontFile::Table& bags) {
    if (headers.records() == 0) return false;
    for (std::size_t i = 0; i + 1 < headers.records(); ++i) {
        if (soundFontWord(headers.record(i) + bagAt) > soundFontWord(headers.record(i + 1) + bagAt))
            return false;
    }
    // Strictly less, since the terminal header's bag is itself read as the end of the last zone:
    // with 5 bags it may be at most 4.
    return soundFontWord(headers.record(headers.records() - 1) + bagAt) < bags.records();
}

// Bags whose zones are generators [gen(b), gen(b + 1)) and modulators the same.
bool bagsFit(const SoundFontFile::Table& bags, const SoundFontFile::Table& generators,
             const SoundFontFile::Table& modulators) {
    if (bags.records() == 0) return false;
    for (std::size_t b = 0; b + 1 < bags.records(); ++b) {
        // A bag is two words: its first generator at byte 0 and its first modulator at byte 2.
        for (std::size_t field : {0, 2}) {
            if (soundFontWord(bags.record(b) + field) > soundFontWord(bags.record(b + 1) + field))
                return false;
        }
    }
    const char* last = bags.record(bags.records() - 1);
    // Equality is allowed here, unlike for headers, because the last bag's indices are only ends
    // of ranges and are not themselves read as records.
    return soundFontWord(last) <= generators.records() &&
           soundFontWord(last + 2) <= modulators.records();
}

// Every generator of kind `reference` names one of `count` records.
bool referencesFit(const SoundFontFile::Table& generators, int reference, std::size_t count) {
    for (std::size_t g = 0; g < generators.records(); ++g) {
        const char* record = generators.record(g);
        if (soundFontWord(record) == reference && soundFontWord(record + 2) >= count) return false;
    }
    return true;
}

}  // namespace

// The file object owns the descriptor from the moment it is opened, so each early return closes it
// through the destructor.
std::unique_ptr<SoundFontFile> SoundFontFile::open(const std::string& path) {
    std::unique_ptr<SoundFontFile> file(new SoundFontFile);
    file->m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file->m_fd < 0) return nullptr;
    struct stat status {};
    if (fstat(file->m_fd, &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
    file->m_size = status.st_size;
    file->m_modified = status.st_mtim;
    if (!file->parse()) {
        qCDebug(lcTonkelin) << "Not a well-formed SoundFont:" << path.c_str();
        return nullptr;
    }
    return file;
}

SoundFontFile::~SoundFontFile() {
    if (m_fd >= 0) ::close(m_fd);
}

bool SoundFontFile::unchanged() const {
    struct stat status {};
    // Not its change time: that moves also when the path is removed or renamed over, which
    // leaves the file's bytes as they were.
    return fstat(m_fd, &status) == 0 && status.st_size == m_size &&
           sameTime(status.st_mtim, m_modified);
}

bool SoundFontFile::read(std::uint64_t position, std::size_t size, char* into) const {
    // A file once found changed is refused for good, even if its size and time later match again.
    if (m_gone) return false;
    if (!unchanged()) {
        m_gone = true;
        qCDebug(lcTonkelin) << "The SoundFont file has changed since it was opened";
        return false;
    }
    while (size > 0) {
        // pread takes its own position and leaves the descriptor's offset alone, so reads from
        // several threads do not disturb each other. It may return less than asked, hence the
        // loop.
        const ssize_t got = pread(m_fd, into, size, off_t(position));
        if (got < 0 && errno == EINTR) continue;
        // Zero is the end of the file: it was cut short after the check above.
        if (got <= 0) {
            m_gone = true;
            return false;
        }
        into += got;
        position += std::uint64_t(got);
        size -= std::size_t(got);
    }
    return true;
}

bool SoundFontFile::readSampleData(std::uint64_t offset, std::size_t size, char* into) const {
    // Compared by subtraction so that a huge offset or size cannot wrap around: with 1000 bytes of
    // data, offset 900 and size 200, 200 exceeds the 100 left. Such a refusal does not mark the
    // file as gone.
    if (offset > m_smplSize || size > m_smplSize - offset) return false;
    return read(m_smplAt + offset, size, into);
}

bool SoundFontFile::readSample24Data(std::uint64_t offset, std::size_t size, char* into) const {
    if (offset > m_sm24Size || size > m_sm24Size - offset) return false;
    return read(m_sm24At + offset, size, into);
}

bool SoundFontFile::parse() {
    // Chunks follow each other with no pad byte after an odd size, as FluidSynth reads them
    // (a widely installed SF3 has such a chunk).
    struct Chunk {
        char id[4];
        std::uint32_t size;
        std::uint64_t at;  // of its data
    };
    // Reads the eight-byte chunk header at `position` and accepts it only if header and data both
    // end by `end`, the enclosing chunk's end. Callers may therefore add a chunk's size to its
    // start without passing the parent.
    auto chunkAt = [this](std::uint64_t position, std::uint64_t end, Chunk& chunk) {
        char header[8];
        if (position > end || end - position < 8 || !read(position, 8, header)) return false;
        std::memcpy(chunk.id, header, 4);
        chunk.size = soundFontDword(header + 4);
        chunk.at = position + 8;
        return chunk.size <= end - chunk.at;
    };
    auto listAt = [&](std::uint64_t position, std::uint64_t end, const char* type, Chunk& list) {
        char listType[4];
        return chunkAt(position, end, list) && std::memcmp(list.id, "LIST", 4) == 0 &&
               list.size >= 4 && read(list.at, 4, listType) && std::memcmp(listType, type, 4) == 0;
    };

    const std::uint64_t fileEnd = std::uint64_t(m_size);
    Chunk riff{};
    char form[4];
    if (!chunkAt(0, fileEnd, riff) || std::memcmp(riff.id, "RIFF", 4) != 0 || riff.size < 4 ||
        !read(8, 4, form) || std::memcmp(form, "sfbk", 4) != 0) {
        return false;
    }
    // FluidSynth refuses a file whose RIFF size is not the file's.
    if (riff.at + riff.size != fileEnd) return false;

    Chunk info{}, sdta{}, pdta{};
    // The first list starts at 12, after the eight-byte RIFF header and the four-byte form type.
    if (!listAt(12, fileEnd, "INFO", info)) return false;
    const std::uint64_t infoEnd = info.at + info.size;
    // Each item moves `at` on by at least its eight-byte header, so the loop ends even on empty
    // items; one to seven stray bytes at the end refuse the file.
    for (std::uint64_t at = info.at + 4; at < infoEnd;) {
        Chunk item{};
        if (!chunkAt(at, infoEnd, item)) return false;
        if (std::memcmp(item.id, "ifil", 4) == 0) {
            char version[4];
            if (item.size != 4 || !read(item.at, 4, version)) return false;
            m_versionMajor = soundFontWord(version);
            m_versionMinor = soundFontWord(version + 2);
        }
        at = item.at + item.size;
    }
    // The major version is still 0 when INFO had no ifil item, so such a file is refused here too.
    if (m_versionMajor != 2 && m_versionMajor != 3) return false;

    if (!listAt(infoEnd, fileEnd, "sdta", sdta)) return false;
    const std::uint64_t sdtaEnd = sdta.at + sdta.size;
    // A list holding only its type has no sample data; the sizes stay 0.
    if (sdta.size > 4) {
        Chunk smpl{};
        if (!chunkAt(sdta.at + 4, sdtaEnd, smpl) || std::memcmp(smpl.id, "smpl", 4) != 0)
            return false;
        m_smplAt = smpl.at;
        m_smplSize = smpl.size;
        // The 24-bit extension, where FluidSynth would use it: its size half the sample data's,
        // made even. Otherwise it is ignored, not refused.
        Chunk sm24{};
        const std::uint64_t after = smpl.at + smpl.size;
        if (m_versionMajor >= 2 && m_versionMinor >= 4 && sdtaEnd - after > 8 &&
            chunkAt(after, sdtaEnd, sm24) && std::memcmp(sm24.id, "sm24", 4) == 0) {
            // For 10 bytes of sample data, five words, half is 5 and is made 6.
            std::uint32_t half = m_smplSize / 2;
            half += half % 2;
            if (sm24.size == half) {
                m_sm24At = sm24.at;
                m_sm24Size = sm24.size;
            }
        }
    }

    if (!listAt(sdtaEnd, fileEnd, "pdta", pdta)) return false;
    const std::uint64_t pdtaEnd = pdta.at + pdta.size;
    std::uint64_t at = pdta.at + 4;
    for (int t = 0; t < kTableCount; ++t) {
        Chunk chunk{};
        // The nine chunks must come in the order of TableId, as `t` indexes both arrays. Whole
        // records only, so that records() divides exactly.
        if (!chunkAt(at, pdtaEnd, chunk) || std::memcmp(chunk.id, kTableFormats[t].id, 4) != 0 ||
            chunk.size % kTableFormats[t].recordSize != 0) {
            return false;
        }
        Table& table = m_tables[t];
        table.recordSize = kTableFormats[t].recordSize;
        table.bytes.resize(chunk.size);
        if (!read(chunk.at, chunk.size, table.bytes.data())) return false;
        at = chunk.at + chunk.size;
    }

    const Table& presets = m_tables[Phdr];
    const Table& instruments = m_tables[Inst];
    const Table& samples = m_tables[Shdr];
    // The order matters: headersFitBags refuses an empty instrument table and the samples are
    // tested for emptiness before the subtractions below, which would otherwise wrap. The 1 taken
    // off keeps generators from naming the terminal record, which has no successor to end its
    // zones.
    if (!headersFitBags(presets, 24, m_tables[Pbag]) ||
        !bagsFit(m_tables[Pbag], m_tables[Pgen], m_tables[Pmod]) ||
        !headersFitBags(instruments, 20, m_tables[Ibag]) ||
        !bagsFit(m_tables[Ibag], m_tables[Igen], m_tables[Imod]) || samples.records() == 0 ||
        !referencesFit(m_tables[Pgen], kInstrumentGenerator, instruments.records() - 1) ||
        !referencesFit(m_tables[Igen], kSampleIdGenerator, samples.records() - 1)) {
        return false;
    }
    // Every sample lies inside the sample data: SF2's start and end in sample words, SF3's in
    // bytes of its Ogg Vorbis stream.
    const std::uint64_t sampleUnits = compressed() ? m_smplSize : m_smplSize / 2;
    for (std::size_t s = 0; s + 1 < samples.records(); ++s) {
        const char* sample = samples.record(s);
        // A ROM sample's words are not in this file, so its start and end are not held against the
        // sample data.
        if (soundFontWord(sample + 44) & kRomSample) continue;
        const std::uint32_t start = soundFontDword(sample + 20);
        const std::uint32_t end = soundFontDword(sample + 24);
        // An SF2 with 2000 bytes of sample data has 1000 words, so an end of 1000 passes and 1001
        // refuses the file.
        if (start > end || end > sampleUnits) return false;
    }
    return true;
}

std::optional<std::size_t> SoundFontFile::presetFor(int program, bool percussion) const {
    const int bank = percussion ? 128 : 0;
    const Table& presets = m_tables[Phdr];
    // The whole table is searched for the program before falling back to program 0 in the same
    // bank: if 40 is missing from bank 0, the result is bank 0's program 0. The first match wins,
    // and the terminal record is not considered.
    for (int wanted : {program, 0}) {
        for (std::size_t p = 0; p + 1 < presets.records(); ++p) {
            const char* preset = presets.record(p);
            if (soundFontWord(preset + 20) == wanted && soundFontWord(preset + 22) == bank)
                return p;
        }
    }
    return std::nullopt;
}

}  // namespace tonkelin
