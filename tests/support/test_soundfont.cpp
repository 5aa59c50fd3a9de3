/*
 * Builds a complete SoundFont in memory and returns its bytes. The sample data is laid out first,
 * because the sample headers need each sample's place in it; the preset and instrument tables
 * follow, linked to one another by record index, and last of all everything is wrapped in nested
 * RIFF chunks. Indices are taken from the current size of the table they point into, so the order
 * of the appends is part of the format. The fixture at the end fills in the description that the
 * writer turns into a file.
 */
#include "tests/support/test_soundfont.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <random>

namespace tonkelin::test {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint16_t kVorbisSample = 0x10;
constexpr std::uint16_t kRomSample = 0x8000;

// Grows one byte string, low byte first whatever the machine's own order. The size of `data` also
// serves as the record count of a table, so a record has to be written in full before an index
// into its table is taken.
struct Bytes {
    std::string data;
    void raw(const void* from, std::size_t size) {
        data.append(static_cast<const char*>(from), size);
    }
    void word(std::uint16_t value) {
        const char le[2] = {char(value & 0xFF), char(value >> 8)};
        raw(le, 2);
    }
    void dword(std::uint32_t value) {
        word(std::uint16_t(value & 0xFFFF));
        word(std::uint16_t(value >> 16));
    }
    // Cuts the text to size - 1 characters so that a zero always ends the field: in 20 bytes "soft
    // and high unplayed" becomes "soft and high unpla".
    void name(const std::string& text, std::size_t size) {
        std::string field = text.substr(0, size - 1);
        field.resize(size, '\0');
        raw(field.data(), size);
    }
    // The size counts the body alone, not the eight bytes of id and size before it.
    void chunk(const char* id, const std::string& body) {
        raw(id, 4);
        dword(std::uint32_t(body.size()));
        data += body;
    }
    // The four letters of the type belong to the body, so the chunk's size includes them.
    void list(const char* type, const std::string& body) { chunk("LIST", type + body); }
};

// One mono sample as an Ogg Vorbis stream.
std::string encode(const TestSoundFont::Sample& sample) {
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, 1, long(sample.rate), 0.5f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    std::string out;
    ogg_page page;
    // With `flush` false only pages that are full enough come out; with true, whatever the stream
    // still holds is forced out.
    auto pages = [&](bool flush) {
        while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
            out.append(reinterpret_cast<const char*>(page.header), std::size_t(page.header_len));
            out.append(reinterpret_cast<const char*>(page.body), std::size_t(page.body_len));
        }
    };
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    // Forces the headers out now, so that the audio packets start on a page of their own, as the
    // Vorbis mapping of Ogg requires.
    pages(true);
    std::size_t at = 0;
    for (;;) {
        // 48000 words go in as 46 blocks of 1024, one of 896 and a last count of 0. An empty
        // sample starts with that 0.
        const std::size_t count = std::min<std::size_t>(1024, sample.words.size() - at);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(count));
            for (std::size_t i = 0; i < count; ++i) buffer[0][i] = sample.words[at + i] / 32768.0f;
        }
        // A count of 0 tells the encoder that the input has ended. The loop below must still run
        // after it, to draw out the blocks the encoder was holding back; that is why the exit test
        // comes last.
        vorbis_analysis_wrote(&dsp, int(count));
        at += count;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                pages(false);
            }
        }
        if (count == 0) break;
    }
    pages(true);
    // The block and the analysis state are cleared before the info, which the state was set up
    // from and refers to.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// Writes the zones of one preset or instrument. A bag record holds only where its zone's
// generators and modulators start; they end where the next bag's start. For the fixture's first
// instrument, with 2, 3 and 3 generators, the bags hold 0, 2 and 5, and the next instrument's
// first bag holds 8. The divisors are the record sizes in bytes: 4 for a generator, 10 for a
// modulator.
void writeLevel(Bytes& bags, Bytes& generators, Bytes& modulators,
                const std::vector<TestSoundFont::Zone>& zones) {
    for (const TestSoundFont::Zone& zone : zones) {
        bags.word(std::uint16_t(generators.data.size() / 4));
        bags.word(std::uint16_t(modulators.data.size() / 10));
        for (const TestSoundFont::Generator& g : zone.generators) {
            generators.word(g.kind);
            generators.word(g.amount);
        }
        for (const TestSoundFont::Modulator& m : zone.modulators) {
            modulators.word(m.source);
            modulators.word(m.destination);
            modulators.word(std::uint16_t(m.amount));
            modulators.word(m.amountSource);
            modulators.word(m.transform);
        }
    }
}

}  // namespace

std::string TestSoundFont::write(bool compressed) const {
    // The sample data, and each sample's start and end in it (sample words for SF2, bytes
    // for SF3), each SF2 sample followed by 46 silent words.
    std::string smpl;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
    for (const Sample& sample : samples) {
        if (compressed) {
            const std::string stream = encode(sample);
            places.push_back(
                {std::uint32_t(smpl.size()), std::uint32_t(smpl.size() + stream.size())});
            smpl += stream;
        } else {
            // Bytes halved give words. With samples of 48000 words the first lies at 0 to 48000,
            // and the second starts at 48046, after the silent words.
            const std::uint32_t start = std::uint32_t(smpl.size() / 2);
            places.push_back({start, start + std::uint32_t(sample.words.size())});
            for (std::int16_t w : sample.words) {
                // The cast to unsigned comes before the shift, so a negative word gives its plain
                // two's complement bytes: -2 becomes FE FF.
                smpl += char(std::uint16_t(w) & 0xFF);
                smpl += char(std::uint16_t(w) >> 8);
            }
            smpl.append(46 * 2, '\0');
        }
    }

    Bytes info;
    {
        Bytes version;
        version.word(compressed ? 3 : 2);
        version.word(compressed ? 0 : 1);
        info.chunk("ifil", version.data);
        info.chunk("isng", std::string("EMU8000\0", 8));
        info.chunk("INAM", std::string("Test kit\0\0", 10));
    }

    Bytes phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    for (const Preset& preset : presets) {
        phdr.name(preset.name, 20);
        phdr.word(preset.program);
        phdr.word(preset.bank);
        // Taken before writeLevel adds this preset's bags, so it is the index of the first of
        // them; the instruments below do the same.
        phdr.word(std::uint16_t(pbag.data.size() / 4));
        phdr.dword(0);
        phdr.dword(0);
        phdr.dword(0);
        writeLevel(pbag, pgen, pmod, preset.zones);
    }
    phdr.name("EOP", 20);
    phdr.word(0);
    phdr.word(0);
    // The closing header points at the bag written next, which gives the last real preset its end.
    phdr.word(std::uint16_t(pbag.data.size() / 4));
    phdr.raw(std::string(12, '\0').data(), 12);
    writeLevel(pbag, pgen, pmod, {Zone{}});  // the terminal records
    for (const Instrument& instrument : instruments) {
        inst.name(instrument.name, 20);
        inst.word(std::uint16_t(ibag.data.size() / 4));
        writeLevel(ibag, igen, imod, instrument.zones);
    }
    inst.name("EOI", 20);
    inst.word(std::uint16_t(ibag.data.size() / 4));
    writeLevel(ibag, igen, imod, {Zone{}});
    // These zero records come after the terminal bags have taken their indices, and are exactly
    // what those indices point at. Written earlier, they would be counted as part of the last
    // zone.
    pgen.dword(0);
    pmod.raw(std::string(10, '\0').data(), 10);
    igen.dword(0);
    imod.raw(std::string(10, '\0').data(), 10);
    for (std::size_t s = 0; s < samples.size(); ++s) {
        const Sample& sample = samples[s];
        const auto [start, end] = places[s];
        // An SF2 loop is counted from the sample data's start, an SF3's from its sample's.
        const std::uint32_t loopFrom = compressed ? 0 : start;
        shdr.name(sample.name, 20);
        shdr.dword(start);
        shdr.dword(end);
        // The fixture's second sample, looped from 4800 to 44800, gets 52846 and 92846 in an SF2,
        // and 4800 and 44800 unchanged in an SF3.
        shdr.dword(loopFrom + sample.loopStart);
        shdr.dword(loopFrom + sample.loopEnd);
        shdr.dword(sample.rate);
        shdr.raw(&sample.pitch, 1);
        shdr.raw("\0", 1);
        shdr.word(sample.link);
        const bool rom = (sample.type & kRomSample) != 0;
        // In an SF3 a left sample's type 4 becomes 0x14, while the ROM sample keeps 0x8001 without
        // the Vorbis flag.
        shdr.word(std::uint16_t(sample.type | (compressed && !rom ? kVorbisSample : 0)));
    }
    shdr.name("EOS", 20);
    shdr.raw(std::string(26, '\0').data(), 26);

    Bytes sdta, pdta;
    sdta.chunk("smpl", smpl);
    // The SoundFont format fixes this order of the nine tables.
    const std::pair<const char*, const Bytes*> tables[] = {
        {"phdr", &phdr}, {"pbag", &pbag}, {"pmod", &pmod}, {"pgen", &pgen}, {"inst", &inst},
        {"ibag", &ibag}, {"imod", &imod}, {"igen", &igen}, {"shdr", &shdr},
    };
    for (const auto& [id, table] : tables) pdta.chunk(id, table->data);
    Bytes body;
    body.list("INFO", info.data);
    body.list("sdta", sdta.data);
    body.list("pdta", pdta.data);
    Bytes file;
    file.chunk("RIFF", "sfbk" + body.data);
    return file.data;
}

TestSoundFont TestSoundFont::generalMidiLike() {
    using namespace generator;
    // The low end goes in the low byte: 60 to 127 gives 0x7F3C.
    auto range = [](int low, int high) { return std::uint16_t(low | high << 8); };
    // One second of a waveform at middle C's pitch-to-be (the sample's own pitch is 60),
    // looped over whole periods of 100 words (480 Hz) from word 4800.
    auto wave = [](const std::string& name, auto shape, bool looped, double decay) {
        Sample sample;
        sample.name = name;
        for (int i = 0; i < 48000; ++i) {
            const double phase = (i % 100) / 100.0;
            const double envelope = decay > 0 ? std::exp(-i / decay) : 1.0;
            // The sine runs between -12000 and 12000, well inside 16 bits. With a decay of 6000
            // the level has fallen to about 37% at word 6000.
            sample.words.push_back(std::int16_t(std::lrint(12000.0 * envelope * shape(phase))));
        }
        if (looped) {
            sample.loopStart = 4800;
            // 400 whole periods, so the words at both ends of the loop have phase 0 and it joins
            // without a step.
            sample.loopEnd = 4800 + 100 * 400;
        }
        return sample;
    };
    auto sine = [](double phase) { return std::sin(2 * kPi * phase); };
    auto saw = [](double phase) { return 2.0 * phase - 1.0; };

    TestSoundFont font;
    font.samples = {
        wave("sine", sine, true, 0),          // 0
        wave("saw", saw, true, 0),            // 1
        wave("sine left", sine, true, 0),     // 2
        wave("saw right", saw, true, 0),      // 3
        wave("plucked", saw, false, 6000.0),  // 4
        wave("rom", sine, true, 0),           // 5
    };
    // A stereo pair: each half names the other by its index in `samples`. The right half's pitch
    // is 67, so on key 67 it plays unshifted while the left half, at 60, is raised seven
    // semitones.
    font.samples[2].type = 4;
    font.samples[2].link = 3;
    font.samples[3].type = 2;
    font.samples[3].link = 2;
    font.samples[3].pitch = 67;
    font.samples[5].type = kRomSample | 1;
    // The shorter data would leave the loop set by `wave` past its end, so the loop moves too: 100
    // to 1100, ten whole periods.
    font.samples[5].words.resize(2000);
    font.samples[5].loopStart = 100;
    font.samples[5].loopEnd = 1100;

    const Modulator velocityToFilter{0x0502, 8, -2400, 0, 0};
    // Sample ids are positions in `font.samples`, and the presets below refer to these instruments
    // by position as well, so a new entry belongs at the end. A first zone without a sample id is
    // global: its attenuation and release hold for the other zones of "keys split". Negative
    // amounts are stored as their 16-bit pattern, -500 as 65036. The plucked zone sets no sample
    // mode, as its sample has no loop.
    font.instruments = {
        {"keys split",
         {{{{kInitialAttenuation, 30}, {kReleaseVolEnv, std::uint16_t(-1200)}}, {}},
          {{{kKeyRange, range(0, 59)}, {kSampleModes, 1}, {kSampleId, 0}}, {}},
          {{{kKeyRange, range(60, 127)}, {kSampleModes, 1}, {kSampleId, 1}}, {}}}},
        {"velocity layers",
         {{{{kVelocityRange, range(0, 100)}, {kSampleModes, 1}, {kSampleId, 1}}, {}},
          {{{kVelocityRange, range(101, 127)}, {kSampleModes, 1}, {kSampleId, 0}},
           {velocityToFilter}}}},
        {"stereo",
         {{{{kPan, std::uint16_t(-500)}, {kSampleModes, 1}, {kSampleId, 2}}, {}},
          {{{kPan, 500}, {kSampleModes, 1}, {kSampleId, 3}}, {}}}},
        {"low and plucked",
         {{{{kKeyRange, range(0, 35)}, {kSampleModes, 1}, {kSampleId, 0}}, {}},
          {{{kKeyRange, range(36, 127)}, {kSampleId, 4}}, {}}}},
        {"rom",
         {{{{kSampleModes, 1}, {kSampleId, 5}}, {}},
          {{{kKeyRange, range(50, 70)}, {kSampleModes, 1}, {kSampleId, 1}}, {}}}},
    };
    // A first zone without an instrument is global here too: the coarse tune of 2 raises both key
    // ranges of "layers and stereo" by two semitones. In "soft and high unplayed", key 50 at
    // velocity 127 sounds the third zone alone, since the first ends at velocity 64 and the second
    // begins at key 96.
    font.presets = {
        {"piano-like", 0, 0, {{{{kInstrument, 0}}, {}}}},
        {"layers and stereo",
         1,
         0,
         {{{{kCoarseTune, 2}}, {}},
          {{{kKeyRange, range(0, 60)}, {kInstrument, 1}}, {}},
          {{{kKeyRange, range(61, 127)}, {kInstrument, 2}}, {}}}},
        {"soft and high unplayed",
         4,
         0,
         {{{{kVelocityRange, range(0, 64)}, {kInstrument, 2}}, {}},
          {{{kKeyRange, range(96, 127)}, {kInstrument, 1}}, {}},
          {{{kKeyRange, range(20, 70)}, {kInstrument, 3}}, {}}}},
        {"with rom", 5, 0, {{{{kInstrument, 4}}, {}}}},
        {"stereo", 6, 0, {{{{kInstrument, 2}}, {}}}},
        {"organ-like", 19, 0, {{{{kInstrument, 1}}, {}}}},
        {"other bank", 2, 1, {{{{kInstrument, 2}}, {}}}},
        {"kit", 0, 128, {{{{kInstrument, 3}}, {}}}},
    };
    return font;
}

}  // namespace tonkelin::test
