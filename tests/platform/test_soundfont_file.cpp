// The SoundFont reader refuses a malformed file, whatever part of it is wrong, before anything
// is read through one of its sizes or indices.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <functional>

#include "platform/midi/fluidsynth/fluidsynth_engine.h"
#include "platform/midi/fluidsynth/soundfont_file.h"
#include "tests/support/test_soundfont.h"

using namespace tonkelin;

namespace {

// Writes a SoundFont from the test kit, damages one thing in it and checks that the damage is
// noticed. Each data row carries a Change, a function that edits the file's bytes, and whether the
// result must still be readable. The helpers find places by chunk name, record number and
// generator kind, so rows don't depend on fixed offsets. The test applies the change to a fresh
// copy, saves it to a temporary directory and opens it through both SoundFontFile and
// FluidSynthEngine, which must give the same answer.
quint32 dwordAt(const QByteArray& bytes, qsizetype at) {
    return soundFontDword(bytes.constData() + at);
}
// Low byte first, as RIFF stores numbers: 0x10000 becomes the bytes 00 00 01 00.
void setDword(QByteArray& bytes, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}
void setWord(QByteArray& bytes, qsizetype at, quint16 value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

// Where a chunk's header is in a well-formed file, found by walking the chunks from the top:
// "INFO", "sdta" and "pdta" name the lists, anything else a chunk inside one of them.
qsizetype chunkAt(const QByteArray& bytes, const char* id) {
    // The first list follows the 12 bytes of "RIFF", size and form type. The walk believes every
    // size it meets, so a row must look up its offsets before it breaks a size.
    for (qsizetype list = 12; list + 12 <= bytes.size(); list += 8 + dwordAt(bytes, list + 4)) {
        // A list's name is 8 bytes in, after "LIST" and the size, but the offset returned is that
        // of its header. The size is therefore at +4 for a list and for an inner chunk alike.
        if (std::memcmp(bytes.constData() + list + 8, id, 4) == 0) return list;
        const qsizetype end = list + 8 + dwordAt(bytes, list + 4);
        for (qsizetype at = list + 12; at + 8 <= end; at += 8 + dwordAt(bytes, at + 4)) {
            if (std::memcmp(bytes.constData() + at, id, 4) == 0) return at;
        }
    }
    // Stops the whole run, so that a mistyped name can't damage some other place and still count
    // as a refusal.
    qFatal("no chunk %s", id);
}
// The data of record `index` of a table.
qsizetype recordAt(const QByteArray& bytes, const char* table, int recordSize, int index) {
    // The 8 skips the chunk's id and size: record 3 of a table with 4-byte records is 8 + 12 = 20
    // bytes after the chunk's header.
    return chunkAt(bytes, table) + 8 + qsizetype(recordSize) * index;
}
// The count includes the closing record that ends each SoundFont table, so count - 1 is the index
// of that closing record, not of a real entry.
int records(const QByteArray& bytes, const char* table, int recordSize) {
    return int(dwordAt(bytes, chunkAt(bytes, table) + 4) / quint32(recordSize));
}
// The first generator of kind `kind` in a generator table.
qsizetype generatorAt(const QByteArray& bytes, const char* table, quint16 kind) {
    // The offset returned is that of the 4-byte record: its kind is the word at +0, its value the
    // word at +2.
    for (int g = 0; g < records(bytes, table, 4); ++g) {
        const qsizetype at = recordAt(bytes, table, 4, g);
        if (soundFontWord(bytes.constData() + at) == kind) return at;
    }
    qFatal("no generator %d", kind);
}

using Change = std::function<void(QByteArray&)>;

// The size is worked out when the row runs, on the bytes still whole, so the function may use
// chunkAt.
Change cutTo(std::function<qsizetype(const QByteArray&)> size) {
    return [size](QByteArray& bytes) { bytes.truncate(size(bytes)); };
}

}  // namespace

// Lets a Change be stored in a test data column and fetched again by QFETCH.
Q_DECLARE_METATYPE(Change)

class TestSoundFontFile : public QObject {
    Q_OBJECT

    // The test kit's SoundFont, as SF2 and SF3.
    QByteArray m_good, m_goodCompressed;

private slots:
    // Runs once, before the rows are built; the rows that need the compressed file read it through
    // the captured this.
    void initTestCase() {
        const test::TestSoundFont kit = test::TestSoundFont::generalMidiLike();
        m_good = QByteArray::fromStdString(kit.write(false));
        m_goodCompressed = QByteArray::fromStdString(kit.write(true));
    }

    void malformedFileIsRefused_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("readable");

        // The unchanged files must open: without these rows, a reader that refuses everything
        // would pass.
        QTest::newRow("as written") << Change([](QByteArray&) {}) << true;
        QTest::newRow("as written, SF3")
            << Change([this](QByteArray& b) { b = m_goodCompressed; }) << true;
        QTest::newRow("SF3 sample ends past the sample data") << Change([this](QByteArray& b) {
            b = m_goodCompressed;
            // In SF3 a sample's end, at +24 of its header, counts bytes of compressed data, so the
            // limit is the chunk's size itself and not half of it as in SF2.
            const quint32 bytes = dwordAt(b, chunkAt(b, "smpl") + 4);
            setDword(b, recordAt(b, "shdr", 46, 0) + 24, bytes + 1);
        }) << false;
        // FluidSynth reads chunks one after the other with no pad byte after an odd size, as
        // a widely installed SF3 needs.
        QTest::newRow("odd-sized INFO item with no pad byte") << Change([](QByteArray& b) {
            const qsizetype info = chunkAt(b, "INFO");
            // The item is 4 bytes of id, 4 of size and 3 of data. The length 11 must be given, as
            // the text contains zero bytes. It goes in just after the list's type, so the offset
            // of INFO stays right.
            b.insert(info + 12, QByteArray("ICMT\x03\0\0\0ab\0", 11));
            // The list and the RIFF header both have to grow with the item, or the row would be
            // refused for a wrong size instead of testing the missing pad byte.
            setDword(b, info + 4, dwordAt(b, info + 4) + 11);
            setDword(b, 4, quint32(b.size() - 8));
        }) << true;

        QTest::newRow("cut short: the RIFF header") << cutTo([](auto&) { return 11; }) << false;
        // 12 bytes of list header and 8 of the first item's header: the cut falls just before that
        // item's data.
        QTest::newRow("cut short: in INFO")
            << cutTo([](auto& b) { return chunkAt(b, "INFO") + 20; }) << false;
        QTest::newRow("cut short: in the sample data")
            << cutTo([](auto& b) { return chunkAt(b, "smpl") + 1000; }) << false;
        // Leaves the table's header and 2 bytes, half of its first 4-byte record.
        QTest::newRow("cut short: in a table")
            << cutTo([](auto& b) { return chunkAt(b, "pgen") + 10; }) << false;
        QTest::newRow("cut short: the last byte")
            << cutTo([](auto& b) { return b.size() - 1; }) << false;
        // The RIFF size is mended to the shorter file: only the chunks inside tell.
        QTest::newRow("cut short in the sample headers, RIFF size mended")
            << Change([](QByteArray& b) {
                   // 50 bytes are more than one 46-byte sample header, so the cut ends inside a
                   // record.
                   b.truncate(b.size() - 50);
                   setDword(b, 4, quint32(b.size() - 8));
               })
            << false;

        QTest::newRow("RIFF size one too large")
            << Change([](QByteArray& b) { setDword(b, 4, dwordAt(b, 4) + 1); }) << false;
        QTest::newRow("RIFF size huge")
            << Change([](QByteArray& b) { setDword(b, 4, 0xFFFFFFF0u); }) << false;
        QTest::newRow("not sfbk") << Change([](QByteArray& b) { b[8] = 'X'; }) << false;
        QTest::newRow("version 1")
            << Change([](QByteArray& b) { setWord(b, chunkAt(b, "ifil") + 8, 1); }) << false;
        QTest::newRow("INFO item larger than INFO")
            << Change([](QByteArray& b) { setDword(b, chunkAt(b, "ifil") + 4, 0x10000); }) << false;
        // Two bytes more is still a whole number of 16-bit samples, and the file goes on after the
        // list, so only the comparison with the list's size can tell.
        QTest::newRow("sample data larger than its list") << Change([](QByteArray& b) {
            const qsizetype smpl = chunkAt(b, "smpl");
            setDword(b, smpl + 4, dwordAt(b, smpl + 4) + 2);
        }) << false;
        // Added up in 32 bits, at + 8 + 0xFFFFFFF0 wraps round to at - 8, which would look like an
        // end inside the file.
        QTest::newRow("sample data size huge")
            << Change([](QByteArray& b) { setDword(b, chunkAt(b, "smpl") + 4, 0xFFFFFFF0u); })
            << false;
        QTest::newRow("a table missing (pbag renamed)")
            << Change([](QByteArray& b) { b[chunkAt(b, "pbag") + 3] = 'X'; }) << false;
        // With three records of 38 bytes, 114 becomes 112, which leaves 36 bytes over.
        QTest::newRow("preset headers not whole records") << Change([](QByteArray& b) {
            const qsizetype phdr = chunkAt(b, "phdr");
            setDword(b, phdr + 4, dwordAt(b, phdr + 4) - 2);
        }) << false;
        // A multiple of 46, so the check for whole records passes and only the bounds are wrong.
        QTest::newRow("table larger than the preset data")
            << Change([](QByteArray& b) { setDword(b, chunkAt(b, "shdr") + 4, 46 * 100000); })
            << false;

        // The word at +24 is the preset's first bag. With 5 bags the valid indices are 0 to 4, and
        // the closing preset is given 5.
        QTest::newRow("preset bags out of range") << Change([](QByteArray& b) {
            const int last = records(b, "phdr", 38) - 1;
            setWord(b, recordAt(b, "phdr", 38, last) + 24, quint16(records(b, "pbag", 4)));
        }) << false;
        // The first preset now starts after the second, so its range of bags would have a negative
        // length.
        QTest::newRow("preset bags going back")
            << Change([](QByteArray& b) { setWord(b, recordAt(b, "phdr", 38, 0) + 24, 0xFFFF); })
            << false;
        QTest::newRow("preset generators out of range") << Change([](QByteArray& b) {
            const int last = records(b, "pbag", 4) - 1;
            setWord(b, recordAt(b, "pbag", 4, last), quint16(records(b, "pgen", 4) + 1));
        }) << false;
        QTest::newRow("preset modulators out of range") << Change([](QByteArray& b) {
            const int last = records(b, "pbag", 4) - 1;
            setWord(b, recordAt(b, "pbag", 4, last) + 2, quint16(records(b, "pmod", 10) + 1));
        }) << false;
        // The index written is that of the closing record of the instrument table, which is inside
        // the table but is no instrument.
        QTest::newRow("instrument out of range") << Change([](QByteArray& b) {
            setWord(b, generatorAt(b, "pgen", 41) + 2, quint16(records(b, "inst", 22) - 1));
        }) << false;
        QTest::newRow("instrument bags out of range") << Change([](QByteArray& b) {
            const int last = records(b, "inst", 22) - 1;
            setWord(b, recordAt(b, "inst", 22, last) + 20, quint16(records(b, "ibag", 4)));
        }) << false;
        QTest::newRow("instrument generators out of range") << Change([](QByteArray& b) {
            const int last = records(b, "ibag", 4) - 1;
            setWord(b, recordAt(b, "ibag", 4, last), quint16(records(b, "igen", 4) + 1));
        }) << false;
        QTest::newRow("sample out of range") << Change([](QByteArray& b) {
            setWord(b, generatorAt(b, "igen", 53) + 2, quint16(records(b, "shdr", 46) - 1));
        }) << false;
        // In SF2 the end counts 16-bit samples: 1000 bytes of data are 500 samples, and the row
        // writes 501.
        QTest::newRow("sample ends past the sample data") << Change([](QByteArray& b) {
            const quint32 words = dwordAt(b, chunkAt(b, "smpl") + 4) / 2;
            setDword(b, recordAt(b, "shdr", 46, 0) + 24, words + 1);
        }) << false;
        QTest::newRow("sample starts after its end") << Change([](QByteArray& b) {
            const qsizetype sample = recordAt(b, "shdr", 46, 0);
            setDword(b, sample + 20, dwordAt(b, sample + 24) + 1);
        }) << false;
    }

    void malformedFileIsRefused() {
        QFETCH(Change, change);
        QFETCH(bool, readable);
        QByteArray bytes = m_good;
        change(bytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("changed.sf2");
        {
            // The block closes the file, so that everything is on the disk before it is opened for
            // reading.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        QCOMPARE(bool(SoundFontFile::open(path.toStdString())), readable);
        auto engine = FluidSynthEngine::create(path.toStdString());
        QCOMPARE(bool(engine), readable);
        // A file that opens must also play. The message is packed low byte first: 0x90 is note on
        // for the first channel, 0x3C is key 60 and 0x7F is velocity 127.
        if (engine) {
            // The piano, heard.
            engine->handleShortMessage(0x007F3C90u);
            std::vector<float> left(9600), right(9600);
            engine->render(left.data(), right.data(), 9600);
            float peak = 0;
            for (float s : left) peak = std::max(peak, std::fabs(s));
            QVERIFY2(peak > 0.01f, qPrintable(QString::number(peak)));
        }
    }
};

QTEST_APPLESS_MAIN(TestSoundFontFile)
#include "test_soundfont_file.moc"
