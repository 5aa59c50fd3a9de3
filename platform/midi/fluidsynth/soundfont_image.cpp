#include "platform/midi/fluidsynth/soundfont_image.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QThread>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/fluidsynth/soundfont_file.h"
#include "platform/midi/fluidsynth/vorbis_library.h"

namespace tonkelin {

namespace {

using Table = SoundFontFile::Table;

constexpr int kKeyRange = 43;
constexpr int kVelocityRange = 44;
constexpr int kInstrument = 41;
constexpr int kSampleId = 53;
constexpr std::uint16_t kVorbisSample = 0x10;
constexpr std::uint16_t kRomSample = 0x8000;
// The silent sample words a SoundFont has after every sample, which a loop may reach into.
constexpr std::uint32_t kGuardWords = 46;
// An instrument is decoded on all the cores of a desktop, for the moment it takes (at most
// about a tenth of a second); the decoding threads but the caller's yield to any other work,
// the audio's included.
constexpr unsigned kMostDecodeThreads = 16;
constexpr int kDecodingNiceness = 10;

// A zone (bag) as FluidSynth reads it: the key range counts only as its first generator, the
// velocity range only before any other but the key range, and the instrument (or sample)
// generator ends it.
struct Zone {
    std::size_t bag = 0;
    int lowKey = 0, highKey = 127, lowVelocity = 0, highVelocity = 127;
    int reference = -1;  // instrument or sample; none: a global zone
};

Zone readZone(const Table& bags, std::size_t bag, const Table& generators, int referenceKind) {
    Zone zone;
    zone.bag = bag;
    const std::size_t first = soundFontWord(bags.record(bag));
    const std::size_t end = soundFontWord(bags.record(bag + 1));
    int level = 0;
    for (std::size_t g = first; g < end; ++g) {
        const char* generator = generators.record(g);
        const int kind = soundFontWord(generator);
        const int low = std::uint8_t(generator[2]), high = std::uint8_t(generator[3]);
        if (kind == kKeyRange) {
            if (level == 0) {
                level = 1;
                zone.lowKey = low;
                zone.highKey = high;
            }
        } else if (kind == kVelocityRange) {
            if (level <= 1) {
                level = 2;
                zone.lowVelocity = low;
                zone.highVelocity = high;
            }
        } else if (kind == referenceKind) {
            zone.reference = soundFontWord(generator + 2);
            break;
        } else {
            level = 2;
        }
    }
    return zone;
}

struct Range {
    int low, high;
};

// Keys a zone plays within `keys`, at `velocity`; empty (low > high) when none.
Range keysPlayed(const Zone& zone, Range keys, int velocity) {
    if (velocity < zone.lowVelocity || velocity > zone.highVelocity) return {1, 0};
    return {std::max(keys.low, zone.lowKey), std::min(keys.high, zone.highKey)};
}

// The zones of headers[index], in order: bags [bag(index), bag(index + 1)).
std::vector<Zone> zonesOf(const Table& headers, std::size_t index, std::size_t bagAt,
                          const Table& bags, const Table& generators, int referenceKind) {
    std::vector<Zone> zones;
    const std::size_t first = soundFontWord(headers.record(index) + bagAt);
    const std::size_t end = soundFontWord(headers.record(index + 1) + bagAt);
    for (std::size_t b = first; b < end; ++b)
        zones.push_back(readZone(bags, b, generators, referenceKind));
    return zones;
}

// Global zones count only before the first zone with an instrument (or sample); FluidSynth
// drops any later one, and so may the image.
template <typename Keep>
std::vector<Zone> keptZones(const std::vector<Zone>& zones, Keep keep) {
    std::vector<Zone> kept;
    bool referenced = false;
    for (const Zone& zone : zones) {
        if (zone.reference < 0) {
            if (!referenced) kept.push_back(zone);
            continue;
        }
        referenced = true;
        if (keep(zone)) kept.push_back(zone);
    }
    return kept;
}

struct Output {
    std::string bytes;
    void raw(const void* data, std::size_t size) {
        bytes.append(static_cast<const char*>(data), size);
    }
    void word(std::uint16_t value) {
        const char le[2] = {char(value & 0xFF), char(value >> 8)};
        raw(le, 2);
    }
    void dword(std::uint32_t value) {
        word(std::uint16_t(value & 0xFFFF));
        word(std::uint16_t(value >> 16));
    }
};

void putDword(char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = char((value >> (8 * i)) & 0xFF);
}
void putWord(char* at, std::uint16_t value) {
    at[0] = char(value & 0xFF);
    at[1] = char(value >> 8);
}

// One level's tables (preset or instrument) of the image: bags, their generators with the
// reference renumbered, their modulators as they are.
struct LevelTables {
    Output bags, generators, modulators;
    void addZone(const Zone& zone, const Table& fileBags, const Table& fileGenerators,
                 const Table& fileModulators, int referenceKind, int newReference) {
        bags.word(std::uint16_t(generators.bytes.size() / 4));
        bags.word(std::uint16_t(modulators.bytes.size() / 10));
        const std::size_t g0 = soundFontWord(fileBags.record(zone.bag));
        const std::size_t g1 = soundFontWord(fileBags.record(zone.bag + 1));
        for (std::size_t g = g0; g < g1; ++g) {
            char generator[4];
            std::memcpy(generator, fileGenerators.record(g), 4);
            if (soundFontWord(generator) == referenceKind)
                putWord(generator + 2, std::uint16_t(newReference));
            generators.raw(generator, 4);
        }
        const std::size_t m0 = soundFontWord(fileBags.record(zone.bag) + 2);
        const std::size_t m1 = soundFontWord(fileBags.record(zone.bag + 1) + 2);
        if (m1 > m0) modulators.raw(fileModulators.record(m0), (m1 - m0) * 10);
    }
    // The terminal records.
    void finish() {
        bags.word(std::uint16_t(generators.bytes.size() / 4));
        bags.word(std::uint16_t(modulators.bytes.size() / 10));
        generators.raw("\0\0\0\0", 4);
        modulators.raw(std::string(10, '\0').data(), 10);
    }
};

// An SF3 sample decoded to 16-bit words, as FluidSynth's own decoding gives them.
struct MemoryStream {
    const char* data;
    long size;
    long position;
};

std::size_t readStream(void* into, std::size_t size, std::size_t count, void* stream) {
    auto* s = static_cast<MemoryStream*>(stream);
    long wanted = long(size * count);
    wanted = std::min(wanted, s->size - s->position);
    std::memcpy(into, s->data + s->position, std::size_t(wanted));
    s->position += wanted;
    return size == 0 ? 0 : std::size_t(wanted) / size;
}

int seekStream(void* stream, ogg_int64_t offset, int whence) {
    auto* s = static_cast<MemoryStream*>(stream);
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->position : s->size;
    const ogg_int64_t position = base + offset;
    if (position < 0 || position > s->size) return -1;
    s->position = long(position);
    return 0;
}

long tellStream(void* stream) {
    return static_cast<MemoryStream*>(stream)->position;
}

// Adding and taking away 1.5 × 2^23 rounds a float of less than 2^22 to a whole number in the
// current rounding mode (to nearest, even on a tie).
constexpr float kRoundingBias = 12582912.0f;

// Decodes the whole of an open stream of `words` samples as floats, then writes them as
// 16-bit little-endian words scaled by the peak as libsndfile does when asked to scale floats
// to integers: by 32767 / (32768 / 32767 × the peak), in single precision, rounded to nearest.
bool decodeScaledToPeak(const VorbisLibrary& vorbis, OggVorbis_File& file, char* into,
                        std::uint32_t words) {
    std::vector<float> decoded(words);
    std::uint32_t got = 0;
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        const long count = vorbis.read_float(&file, &pcm, 4096, &section);
        if (count == 0) break;
        if (count < 0 || std::uint32_t(count) > words - got) return false;
        std::memcpy(decoded.data() + got, pcm[0], std::size_t(count) * sizeof(float));
        got += std::uint32_t(count);
    }
    if (got != words) return false;
    double peak = 0.0;
    for (float value : decoded) peak = std::max(peak, std::fabs(double(value)));
    // A silent sample stays silent (libsndfile's scale would be infinite).
    const float inverse = peak > 0.0 ? float(1.0 / ((32768.0 / 32767.0) * peak)) : 0.0f;
    for (std::uint32_t i = 0; i < words; ++i) {
        const float word = std::clamp((decoded[i] * inverse) * 32767.0f, -32768.0f, 32767.0f);
        putWord(into + 2 * std::size_t(i),
                std::uint16_t(std::int16_t((word + kRoundingBias) - kRoundingBias)));
    }
    return true;
}

// Opens an SF3 sample's stream. With `into`, decodes it there as 16-bit little-endian words,
// as FluidSynth's own decoding gives them, exactly `words` of them; without, only counts them
// into `words`. False when the stream is not one mono Ogg Vorbis stream of that length.
bool decode(const VorbisLibrary& vorbis, const std::vector<char>& stream, char* into,
            std::uint32_t& words, SoundFontImage::Sf3Level level) {
    MemoryStream memory{stream.data(), long(stream.size()), 0};
    OggVorbis_File file;
    const ov_callbacks callbacks{readStream, seekStream, nullptr, tellStream};
    if (vorbis.open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) return false;
    bool ok = false;
    const vorbis_info* info = vorbis.info(&file, -1);
    const ogg_int64_t total = vorbis.pcm_total(&file, -1);
    if (info == nullptr || info->channels != 1 || total < 0 || total >= (ogg_int64_t(1) << 30)) {
        // Not one we can take.
    } else if (into == nullptr) {
        words = std::uint32_t(total);
        ok = true;
    } else if (std::uint32_t(total) == words && level == SoundFontImage::Sf3Level::ScaledToPeak) {
        ok = decodeScaledToPeak(vorbis, file, into, words);
    } else if (std::uint32_t(total) == words) {
        std::uint32_t decoded = 0;
        int section = 0;
        std::int16_t block[4096];
        for (;;) {
            float** pcm = nullptr;
            const long got = vorbis.read_float(&file, &pcm, int(std::size(block)), &section);
            if (got == 0) {
                ok = decoded == words;
                break;
            }
            if (got < 0 || std::uint32_t(got) > words - decoded) break;
            for (long i = 0; i < got; ++i) {
                // Rounded to nearest, even on a tie, as lrintf does; clamped first, which
                // gives the same word for every value and keeps the trick's range.
                const float word = std::clamp(pcm[0][i] * 32767.0f, -32768.0f, 32767.0f);
                block[i] = std::int16_t((word + kRoundingBias) - kRoundingBias);
            }
            char* out = into + std::size_t(decoded) * 2;
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(out, block, std::size_t(got) * 2);
            } else {
                for (long i = 0; i < got; ++i) putWord(out + 2 * i, std::uint16_t(block[i]));
            }
            decoded += std::uint32_t(got);
        }
    }
    vorbis.clear(&file);
    return ok;
}

struct Sample {
    std::size_t index;          // in the file
    std::uint32_t words = 0;    // sample words in the image, the guard words not counted
    std::uint32_t imageAt = 0;  // first word in the image's sample data
    std::vector<char> stream;   // SF3: the compressed bytes
    bool ok = false;
};

unsigned decodeThreads() {
    return unsigned(std::clamp(QThread::idealThreadCount(), 1, int(kMostDecodeThreads)));
}

// Runs `work` on every sample, the largest stream first, on a few threads; whether it did
// on every one.
template <typename Work>
bool onEverySample(std::vector<Sample>& samples, Work work) {
    std::vector<Sample*> order;
    for (Sample& sample : samples) order.push_back(&sample);
    std::sort(order.begin(), order.end(),
              [](const Sample* a, const Sample* b) { return a->stream.size() > b->stream.size(); });
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t i; (i = next++) < order.size();) order[i]->ok = work(*order[i]);
    };
    std::vector<std::thread> threads;
    const unsigned count = unsigned(std::min<std::size_t>(decodeThreads(), order.size()));
    for (unsigned t = 1; t < count; ++t) {
        threads.emplace_back([&run] {
            setpriority(PRIO_PROCESS, id_t(gettid()), kDecodingNiceness);
            run();
        });
    }
    run();
    for (std::thread& thread : threads) thread.join();
    return std::all_of(samples.begin(), samples.end(), [](const Sample& s) { return s.ok; });
}

}  // namespace

std::unique_ptr<SoundFontImage> SoundFontImage::build(const SoundFontFile& file, std::size_t preset,
                                                      Played played, const VorbisLibrary* vorbis,
                                                      Sf3Level level) {
    if (file.compressed() && vorbis == nullptr) return nullptr;
    const Table& phdr = file.table(SoundFontFile::Phdr);
    const Table& pbag = file.table(SoundFontFile::Pbag);
    const Table& pgen = file.table(SoundFontFile::Pgen);
    const Table& pmod = file.table(SoundFontFile::Pmod);
    const Table& inst = file.table(SoundFontFile::Inst);
    const Table& ibag = file.table(SoundFontFile::Ibag);
    const Table& igen = file.table(SoundFontFile::Igen);
    const Table& imod = file.table(SoundFontFile::Imod);
    const Table& shdr = file.table(SoundFontFile::Shdr);
    if (preset + 1 >= phdr.records()) return nullptr;
    const Range keys{played.lowKey, played.highKey};

    // The preset's zones that sound, and for each instrument the keys they play it on.
    std::map<int, std::vector<Range>> instrumentKeys;
    const std::vector<Zone> presetZones =
        keptZones(zonesOf(phdr, preset, 24, pbag, pgen, kInstrument), [&](const Zone& zone) {
            const Range range = keysPlayed(zone, keys, played.velocity);
            if (range.low > range.high) return false;
            instrumentKeys[zone.reference].push_back(range);
            return true;
        });

    // Their instruments, numbered in the order of the file, and those instruments' zones
    // that sound on some of those keys, with a sample in RAM.
    std::map<int, int> instrumentNumber;
    std::map<int, std::vector<Zone>> instrumentZones;
    std::map<std::size_t, int> sampleNumber;
    for (const auto& [instrument, ranges] : instrumentKeys) {
        instrumentNumber[instrument] = int(instrumentNumber.size());
        instrumentZones[instrument] = keptZones(
            zonesOf(inst, std::size_t(instrument), 20, ibag, igen, kSampleId),
            [&](const Zone& zone) {
                if (soundFontWord(shdr.record(std::size_t(zone.reference)) + 44) & kRomSample)
                    return false;
                for (const Range& range : ranges) {
                    const Range sounding = keysPlayed(zone, range, played.velocity);
                    if (sounding.low <= sounding.high) {
                        sampleNumber[std::size_t(zone.reference)] = 0;
                        return true;
                    }
                }
                return false;
            });
    }

    std::vector<Sample> samples;
    for (auto& [index, number] : sampleNumber) {
        number = int(samples.size());
        samples.emplace_back();
        samples.back().index = index;
    }
    // The samples' lengths: an SF2's from its header, an SF3's from its stream, read now.
    // Each is read or decoded straight into its place in the image further on.
    for (Sample& sample : samples) {
        const char* header = shdr.record(sample.index);
        const std::uint32_t start = soundFontDword(header + 20), end = soundFontDword(header + 24);
        if (file.compressed()) {
            sample.stream.resize(end - start);
        } else {
            sample.words = end - start;
        }
    }
    if (file.compressed() && !onEverySample(samples, [&](Sample& sample) {
            const std::uint32_t start = soundFontDword(shdr.record(sample.index) + 20);
            return file.readSampleData(start, sample.stream.size(), sample.stream.data()) &&
                   decode(*vorbis, sample.stream, nullptr, sample.words, level);
        })) {
        return nullptr;
    }
    std::uint64_t allWords = 0;
    for (Sample& sample : samples) {
        sample.imageAt = std::uint32_t(allWords);
        allWords += std::uint64_t(sample.words) + kGuardWords;
        // Far more than any instrument's: the image's sizes would not fit its fields.
        if (allWords > (std::uint64_t(1) << 30)) return nullptr;
    }
    const std::uint32_t sampleWords = std::uint32_t(allWords);
    const bool with24 = !file.compressed() && file.sample24Bytes() > 0;
    const std::uint32_t sample24Bytes = with24 ? sampleWords + sampleWords % 2 : 0;

    // The tables.
    Output presetHeaders, instrumentHeaders, sampleHeaders;
    LevelTables presetLevel, instrumentLevel;
    {
        char header[38];
        std::memcpy(header, phdr.record(preset), 38);
        putWord(header + 24, 0);
        presetHeaders.raw(header, 38);
        for (const Zone& zone : presetZones) {
            presetLevel.addZone(zone, pbag, pgen, pmod, kInstrument,
                                zone.reference < 0 ? 0 : instrumentNumber[zone.reference]);
        }
        char terminal[38] = "EOP";
        putWord(terminal + 24, std::uint16_t(presetZones.size()));
        presetHeaders.raw(terminal, 38);
        presetLevel.finish();
    }
    std::vector<int> instruments(instrumentNumber.size());
    for (const auto& [instrument, number] : instrumentNumber) instruments[number] = instrument;
    std::size_t instrumentBags = 0;
    for (int instrument : instruments) {
        char header[22];
        std::memcpy(header, inst.record(std::size_t(instrument)), 22);
        putWord(header + 20, std::uint16_t(instrumentBags));
        instrumentHeaders.raw(header, 22);
        for (const Zone& zone : instrumentZones[instrument]) {
            instrumentLevel.addZone(
                zone, ibag, igen, imod, kSampleId,
                zone.reference < 0 ? 0 : sampleNumber[std::size_t(zone.reference)]);
            ++instrumentBags;
        }
    }
    {
        char terminal[22] = "EOI";
        putWord(terminal + 20, std::uint16_t(instrumentBags));
        instrumentHeaders.raw(terminal, 22);
        instrumentLevel.finish();
    }
    for (const Sample& sample : samples) {
        char header[46];
        std::memcpy(header, shdr.record(sample.index), 46);
        const std::int64_t start = soundFontDword(header + 20);
        // An SF3's loop is counted from its sample's start, an SF2's from the sample data's.
        const std::int64_t loopFrom = file.compressed() ? 0 : start;
        auto moved = [&](std::int64_t at) {
            return std::uint32_t(std::clamp<std::int64_t>(at - loopFrom + sample.imageAt, 0,
                                                          std::int64_t(UINT32_MAX)));
        };
        putDword(header + 20, sample.imageAt);
        putDword(header + 24, sample.imageAt + sample.words);
        putDword(header + 28, moved(soundFontDword(header + 28)));
        putDword(header + 32, moved(soundFontDword(header + 32)));
        const auto partner = sampleNumber.find(soundFontWord(header + 42));
        putWord(header + 42, std::uint16_t(partner != sampleNumber.end() ? partner->second : 0));
        putWord(header + 44, std::uint16_t(soundFontWord(header + 44) & ~kVorbisSample));
        sampleHeaders.raw(header, 46);
    }
    {
        char terminal[46] = "EOS";
        sampleHeaders.raw(terminal, 46);
    }

    // The file: RIFF "sfbk" of INFO, sdta (smpl, sm24) and pdta lists.
    Output info;
    info.raw("ifil", 4);
    info.dword(4);
    info.word(2);
    info.word(with24 ? 4 : 1);
    for (const auto& [item, text] : {std::pair<const char*, std::string>{"isng", "EMU8000"},
                                     std::pair<const char*, std::string>{"INAM", "Tonkelin"}}) {
        info.raw(item, 4);
        info.dword(std::uint32_t(text.size() + 2 - text.size() % 2));
        info.raw(text.data(), text.size());
        info.raw("\0\0", 2 - text.size() % 2);
    }
    Output pdta;
    const std::pair<const char*, const Output*> tables[] = {
        {"phdr", &presetHeaders},
        {"pbag", &presetLevel.bags},
        {"pmod", &presetLevel.modulators},
        {"pgen", &presetLevel.generators},
        {"inst", &instrumentHeaders},
        {"ibag", &instrumentLevel.bags},
        {"imod", &instrumentLevel.modulators},
        {"igen", &instrumentLevel.generators},
        {"shdr", &sampleHeaders},
    };
    for (const auto& [id, table] : tables) {
        pdta.raw(id, 4);
        pdta.dword(std::uint32_t(table->bytes.size()));
        pdta.raw(table->bytes.data(), table->bytes.size());
    }

    const std::size_t smplBytes = std::size_t(sampleWords) * 2;
    const std::size_t sdtaSize = 4 + 8 + smplBytes + (with24 ? 8 + sample24Bytes : 0);
    const std::size_t size =
        12 + 8 + 4 + info.bytes.size() + 8 + sdtaSize + 8 + 4 + pdta.bytes.size();
    if (size > UINT32_MAX) return nullptr;
    std::unique_ptr<char[]> image(new char[size]);
    char* at = image.get();
    auto put = [&at](const void* data, std::size_t bytes) {
        std::memcpy(at, data, bytes);
        at += bytes;
    };
    auto putHeader = [&](const char* id, std::size_t bytes) {
        put(id, 4);
        putDword(at, std::uint32_t(bytes));
        at += 4;
    };
    putHeader("RIFF", size - 8);
    put("sfbk", 4);
    putHeader("LIST", 4 + info.bytes.size());
    put("INFO", 4);
    put(info.bytes.data(), info.bytes.size());
    putHeader("LIST", sdtaSize);
    put("sdta", 4);
    putHeader("smpl", smplBytes);
    char* const smpl = at;
    at += smplBytes;
    char* sm24 = nullptr;
    if (with24) {
        putHeader("sm24", sample24Bytes);
        sm24 = at;
        at += sample24Bytes;
        if (sample24Bytes > sampleWords) sm24[sampleWords] = 0;
    }
    putHeader("LIST", 4 + pdta.bytes.size());
    put("pdta", 4);
    put(pdta.bytes.data(), pdta.bytes.size());

    // The sample words, each sample followed by the file's own words after it (silent in a
    // well-made file), or silence for an SF3 or past the end of the sample data.
    if (file.compressed()) {
        const bool decoded = onEverySample(samples, [&](Sample& sample) {
            char* words = smpl + std::size_t(sample.imageAt) * 2;
            const bool ok = decode(*vorbis, sample.stream, words, sample.words, level);
            std::memset(words + std::size_t(sample.words) * 2, 0, kGuardWords * 2);
            std::vector<char>().swap(sample.stream);
            return ok;
        });
        if (!decoded) return nullptr;
        return std::unique_ptr<SoundFontImage>(new SoundFontImage(std::move(image), size));
    }
    const std::uint64_t fileWords = file.sampleDataBytes() / 2;
    for (Sample& sample : samples) {
        char* words = smpl + std::size_t(sample.imageAt) * 2;
        const std::size_t total = std::size_t(sample.words) + kGuardWords;
        const std::uint64_t start = soundFontDword(shdr.record(sample.index) + 20);
        const std::size_t there = std::size_t(std::min<std::uint64_t>(total, fileWords - start));
        if (!file.readSampleData(start * 2, there * 2, words)) return nullptr;
        std::memset(words + there * 2, 0, (total - there) * 2);
        if (sm24 != nullptr) {
            char* low = sm24 + sample.imageAt;
            const std::size_t there24 =
                std::size_t(std::min<std::uint64_t>(there, file.sample24Bytes() - start));
            if (!file.readSample24Data(start, there24, low)) return nullptr;
            std::memset(low + there24, 0, total - there24);
        }
    }
    return std::unique_ptr<SoundFontImage>(new SoundFontImage(std::move(image), size));
}

}  // namespace tonkelin
