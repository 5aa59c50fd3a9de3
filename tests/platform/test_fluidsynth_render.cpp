// The built-in synthesizer with the system's SoundFont, rendered offline with no audio driver.
#include <fluidsynth.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <vector>

#include "midi/midi_output.h"
#include "platform/midi/fluidsynth/fluidsynth_backend.h"
#include "platform/midi/fluidsynth/fluidsynth_engine.h"
#include "platform/midi/fluidsynth/fluidsynth_routes.h"
#include "platform/midi/fluidsynth/pipewire_synth_backend.h"
#include "platform/midi/fluidsynth/soundfont_locator.h"
#include "platform/midi/system_midi_provider.h"
#include "tests/support/first_readable_file.h"
#include "tests/support/test_soundfont.h"

using namespace tonkelin;

namespace {

// An audio way whose driver FluidSynth does not have.
constexpr FluidSynthAudioWay kNoSuchDriver{FluidSynthAudio::Alsa, "no-such-driver"};

constexpr int kFramesPerMs = 48;
constexpr std::uint32_t kChurchOrgan = 0xC0u + 256u * 19u;  // sounds for as long as it is held
constexpr double kAudible = 5e-3;                           // -46 dBFS
constexpr double kSilent = 1e-5;                            // -100 dBFS

struct Take {
    std::vector<float> left, right;
};

Take render(FluidSynthEngine& engine, int ms) {
    Take take{std::vector<float>(ms * kFramesPerMs), std::vector<float>(ms * kFramesPerMs)};
    engine.render(take.left.data(), take.right.data(), ms * kFramesPerMs);
    return take;
}

double rms(const Take& take) {
    double sum = 0.0;
    for (float s : take.left) sum += double(s) * s;
    for (float s : take.right) sum += double(s) * s;
    return std::sqrt(sum / double(take.left.size() + take.right.size()));
}

// The built-in synthesizer as the mapper's destination, rendered offline instead of by an audio
// driver.
class OfflineSynth final : public MidiBackend {
public:
    explicit OfflineSynth(std::unique_ptr<FluidSynthEngine> engine) : m_engine(std::move(engine)) {}
    void sendShortMessage(std::uint32_t packed) override { m_engine->handleShortMessage(packed); }
    std::string describe() const override { return m_engine->soundFont(); }
    FluidSynthEngine& engine() { return *m_engine; }

private:
    std::unique_ptr<FluidSynthEngine> m_engine;
};

// A file that FluidSynth takes for a SoundFont by its header but cannot load: the start of
// `soundFont` followed by noise, or its first half.
QByteArray brokenCopyOf(const std::string& soundFont, bool cutShort) {
    QFile file(QString::fromStdString(soundFont));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray whole = file.readAll();
    if (cutShort) return whole.left(whole.size() / 2);
    QByteArray broken = whole.left(12);  // "RIFF", size, "sfbk"
    QRandomGenerator noise(1);
    for (int i = 0; i < 4096; ++i) broken.append(char(noise.bounded(256)));
    return broken;
}

// How far `b` is from `a`, relative to the loudness of `a`.
double relativeDifference(const Take& a, const Take& b) {
    double diff = 0.0, level = 0.0;
    for (std::size_t i = 0; i < a.left.size(); ++i) {
        diff += std::pow(double(a.left[i]) - b.left[i], 2) +
                std::pow(double(a.right[i]) - b.right[i], 2);
        level += std::pow(double(a.left[i]), 2) + std::pow(double(a.right[i]), 2);
    }
    return std::sqrt(diff / level);
}

// Where the synthesizer's sound goes, or does not.
enum class AudioOutput { NoDriverStarts, NoPipeWire, Offline };

// What can happen to the SoundFont file while the synthesizer plays from it.
enum class DiskChange {
    Removed,
    RenamedOver,      // a package upgrade writes the new file beside it and renames it over
    SymlinkSwitched,  // the path is a link, pointed at another file (an alternative switched)
    Truncated,        // cut short in place
};

// Every program in turn on channel 1: a note of 100 ms and its release, rendered.
std::vector<Take> playEveryProgram(FluidSynthEngine& engine) {
    std::vector<Take> takes;
    for (std::uint32_t program = 0; program < 128; ++program) {
        engine.handleShortMessage(0xC0u + 256u * program);
        engine.handleShortMessage(packNoteOn(60));
        takes.push_back(render(engine, 100));
        engine.handleShortMessage(packNoteOff(60));
    }
    return takes;
}

// FluidSynth loading the SoundFont file itself, with its defaults but the sample rate, as the
// reference the built-in synthesizer is held to; or, for a large SF3 whose samples take long to
// decode all, loading an instrument's samples when it is chosen.
class ReferenceSynth {
public:
    ReferenceSynth(const std::string& soundFont, bool samplesWhenChosen) {
        m_settings = new_fluid_settings();
        fluid_settings_setnum(m_settings, "synth.sample-rate", FluidSynthEngine::kSampleRate);
        fluid_settings_setint(m_settings, "synth.dynamic-sample-loading", samplesWhenChosen);
        m_synth = new_fluid_synth(m_settings);
        m_loaded = fluid_synth_sfload(m_synth, soundFont.c_str(), 1) != FLUID_FAILED;
    }
    ~ReferenceSynth() {
        delete_fluid_synth(m_synth);
        delete_fluid_settings(m_settings);
    }
    bool loaded() const { return m_loaded; }
    fluid_synth_t* synth() const { return m_synth; }
    Take render(int frames) {
        Take take{std::vector<float>(frames), std::vector<float>(frames)};
        fluid_synth_write_float(m_synth, frames, take.left.data(), 0, 1, take.right.data(), 0, 1);
        return take;
    }

private:
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    bool m_loaded = false;
};

// The first frame where the takes differ, and by how much; -1 when they are the same.
struct Difference {
    long frame = -1;
    double by = 0.0;
};
Difference firstDifference(const Take& a, const Take& b) {
    for (std::size_t i = 0; i < a.left.size(); ++i) {
        const double by = std::max(std::fabs(double(a.left[i]) - b.left[i]),
                                   std::fabs(double(a.right[i]) - b.right[i]));
        if (by > 0.0) return {long(i), by};
    }
    return {};
}

constexpr const char* kTimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr const char* kMuseScoreGeneralLite = "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3";
constexpr const char* kFluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

}  // namespace

class TestFluidSynthRender : public QObject {
    Q_OBJECT

    std::string m_soundFont;
    QTemporaryDir m_kitDir;
    QString m_kitSoundFonts[2];  // SF2, SF3

    std::unique_ptr<FluidSynthEngine> engine() {
        auto e = FluidSynthEngine::create(m_soundFont);
        if (!e) qFatal("FluidSynth cannot load %s", m_soundFont.c_str());
        return e;
    }

private slots:
    void initTestCase() {
        const test::TestSoundFont kit = test::TestSoundFont::generalMidiLike();
        for (bool compressed : {false, true}) {
            QString& path = m_kitSoundFonts[compressed];
            path = m_kitDir.filePath(compressed ? "kit.sf3" : "kit.sf2");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const std::string bytes = kit.write(compressed);
            QCOMPARE(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
        }
        if (firstReadableFile(soundFontCandidates({})).empty()) {
            QSKIP("no General MIDI SoundFont is installed");
        }
        // FluidSynth is loaded when first wanted: with a SoundFont on the system, a library
        // that does not load would leave the program silent without a word.
        QVERIFY2(FluidSynthEngine::libraryLoads(), "the FluidSynth library does not load");
        m_soundFont =
            firstReadableFile(soundFontCandidates(FluidSynthEngine::configuredSoundFont()),
                              FluidSynthEngine::isSoundFont);
        QVERIFY(!m_soundFont.empty());
    }

    void systemSoundFontIsASoundFont() { QVERIFY(FluidSynthEngine::isSoundFont(m_soundFont)); }

    void silentBeforeAnyNote() {
        auto synth = engine();
        const double level = rms(render(*synth, 200));
        QVERIFY2(level < kSilent, qPrintable(QString::number(level)));
    }

    void noteOnOfMiddleCIsAudible() {
        auto synth = engine();
        synth->handleShortMessage(packNoteOn(60));
        const double level = rms(render(*synth, 200));
        QVERIFY2(level > kAudible, qPrintable(QString::number(level)));
    }

    void endOfNote_data() {
        QTest::addColumn<QList<quint32>>("after");
        QTest::addColumn<bool>("silent");

        QList<quint32> allNotesOff;
        for (int note = 0; note < 128; ++note) allNotesOff << packNoteOff(note);
        QTest::newRow("note off") << QList<quint32>{packNoteOff(60)} << true;
        QTest::newRow("all notes off") << allNotesOff << true;
        QTest::newRow("note on with velocity 0") << QList<quint32>{0x00003C90u} << true;
        QTest::newRow("held: nothing") << QList<quint32>{} << false;
        QTest::newRow("held: another note's off") << QList<quint32>{packNoteOff(61)} << false;
        QTest::newRow("held: off on another channel") << QList<quint32>{0x00003C81u} << false;
    }

    void endOfNote() {
        QFETCH(QList<quint32>, after);
        QFETCH(bool, silent);
        auto synth = engine();
        synth->handleShortMessage(kChurchOrgan);
        synth->handleShortMessage(packNoteOn(60));
        QVERIFY(rms(render(*synth, 500)) > kAudible);
        for (quint32 message : after) synth->handleShortMessage(message);
        render(*synth, 3000);  // release and reverb tail
        const double level = rms(render(*synth, 200));
        if (silent) {
            QVERIFY2(level < kSilent, qPrintable(QString::number(level)));
        } else {
            QVERIFY2(level > kAudible, qPrintable(QString::number(level)));
        }
    }

    void programChangeChangesTheSound_data() {
        QTest::addColumn<quint32>("programChange");
        QTest::addColumn<bool>("sameAsPiano");

        QTest::newRow("program 0 is the piano") << 0x000000C0u << true;
        QTest::newRow("program 19 on channel 2 leaves channel 1") << 0x000013C1u << true;
        QTest::newRow("program 19, church organ") << kChurchOrgan << false;
        QTest::newRow("program 56, trumpet") << 0x000038C0u << false;
    }

    void programChangeChangesTheSound() {
        QFETCH(quint32, programChange);
        QFETCH(bool, sameAsPiano);
        auto piano = engine();
        piano->handleShortMessage(packNoteOn(60));
        const Take pianoTake = render(*piano, 500);

        auto changed = engine();
        changed->handleShortMessage(programChange);
        changed->handleShortMessage(packNoteOn(60));
        const Take changedTake = render(*changed, 500);
        QVERIFY(rms(changedTake) > kAudible);
        if (sameAsPiano) {
            QCOMPARE(changedTake.left, pianoTake.left);
            QCOMPARE(changedTake.right, pianoTake.right);
        } else {
            const double difference = relativeDifference(pianoTake, changedTake);
            QVERIFY2(difference > 0.5, qPrintable(QString::number(difference)));
        }
    }

    void unusableSoundFontGivesNoSynth_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("looksLikeOne");
        QTest::newRow("missing file") << QByteArray() << false << false;
        QTest::newRow("not a SoundFont") << QByteArray("RIFF\x04\0\0\0junk", 12) << true << false;
        QTest::newRow("empty file") << QByteArray() << true << false;
        QTest::newRow("SoundFont header over noise")
            << brokenCopyOf(m_soundFont, false) << true << true;
        QTest::newRow("SoundFont cut short") << brokenCopyOf(m_soundFont, true) << true << true;
    }

    void unusableSoundFontGivesNoSynth() {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QFETCH(bool, looksLikeOne);
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(content);
        file.flush();
        std::string path = file.fileName().toStdString();
        if (!exists) path += ".missing";
        QCOMPARE(FluidSynthEngine::isSoundFont(path), looksLikeOne);
        QVERIFY(!FluidSynthEngine::create(path));
        QVERIFY(!FluidSynthBackend::open(path, {kNoSuchDriver}));
    }

    void soundFontThatDoesNotLoadIsPassedOver_data() {
        QTest::addColumn<bool>("cutShort");
        QTest::addColumn<bool>("goodOneAfter");
        QTest::newRow("header over noise, then the system's") << false << true;
        QTest::newRow("cut short, then the system's") << true << true;
        QTest::newRow("only the broken one") << false << false;
    }

    void soundFontThatDoesNotLoadIsPassedOver() {
        QFETCH(bool, cutShort);
        QFETCH(bool, goodOneAfter);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString broken = dir.filePath("default-GM.sf2");
        {
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(brokenCopyOf(m_soundFont, cutShort));
        }
        std::vector<std::string> candidates{broken.toStdString()};
        if (goodOneAfter) candidates.push_back(m_soundFont);
        const std::vector<std::string> soundFonts =
            readableFiles(candidates, FluidSynthEngine::isSoundFont);
        // Both look like SoundFonts.
        QCOMPARE(soundFonts, candidates);

        QStringList tried;
        // The built-in synthesizer's own rules, rendering offline.
        SystemMidiProvider provider({{
            .name = kFluidSynthDestinationName,
            .look = [&] { return fluidSynthOffer(soundFonts); },
            .open = [&](const MidiRoute& route) -> std::unique_ptr<MidiBackend> {
                tried << QString::fromStdString(route.target);
                auto engine = FluidSynthEngine::create(route.target);
                if (!engine) return nullptr;
                return std::make_unique<OfflineSynth>(std::move(engine));
            },
        }});
        QCOMPARE(provider.deviceCount(), 1u);
        std::unique_ptr<MidiBackend> backend = provider.openBackend();
        QStringList expectedTried{broken};
        if (goodOneAfter) expectedTried << QString::fromStdString(m_soundFont);
        QCOMPARE(tried, expectedTried);
        if (!goodOneAfter) {
            QVERIFY(!backend);
            return;
        }
        QVERIFY(backend);
        QCOMPARE(backend->describe(), m_soundFont);
        backend->sendShortMessage(packNoteOn(60));
        const double level = rms(render(static_cast<OfflineSynth&>(*backend).engine(), 200));
        QVERIFY2(level > kAudible, qPrintable(QString::number(level)));
    }

    void soundFontChangedOnDiskSoundsAsBefore_data() {
        QTest::addColumn<DiskChange>("change");
        QTest::addColumn<bool>("laterChoicesSound");
        QTest::newRow("removed") << DiskChange::Removed << true;
        QTest::newRow("replaced by rename-over") << DiskChange::RenamedOver << true;
        QTest::newRow("path pointing elsewhere (symlink switched)")
            << DiskChange::SymlinkSwitched << true;
        QTest::newRow("truncated in place") << DiskChange::Truncated << false;
    }

    // Once started, the synthesizer reads its file as it was, whatever becomes of the path:
    // every instrument, also one first chosen after the change, sounds as from a SoundFont
    // nobody touched. A file changed in place can no longer be trusted: the instruments
    // loaded before it sound as before, one first chosen after it is silent.
    void soundFontChangedOnDiskSoundsAsBefore() {
        QFETCH(DiskChange, change);
        QFETCH(bool, laterChoicesSound);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString installed = dir.filePath("installed.sf2");
        const QString link = dir.filePath("default-GM.sf2");
        QVERIFY(QFile::copy(QString::fromStdString(m_soundFont), installed));
        QVERIFY(QFile::link(installed, link));
        // Another file that looks like a SoundFont, smaller than the one it replaces.
        const QString other = dir.filePath("other.sf2");
        {
            QFile file(other);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(brokenCopyOf(m_soundFont, true));
        }

        auto playing = FluidSynthEngine::create(
            (change == DiskChange::SymlinkSwitched ? link : installed).toStdString());
        QVERIFY(playing);
        auto untouched = engine();
        for (FluidSynthEngine* synth : {playing.get(), untouched.get()}) {
            synth->handleShortMessage(packNoteOn(60));
            render(*synth, 100);
            synth->handleShortMessage(packNoteOff(60));
        }

        switch (change) {
            case DiskChange::Removed:
                QVERIFY(QFile::remove(installed));
                break;
            case DiskChange::RenamedOver:
                QCOMPARE(std::rename(qPrintable(other), qPrintable(installed)), 0);
                break;
            case DiskChange::SymlinkSwitched: {
                const QString newLink = dir.filePath("default-GM.sf2.new");
                QVERIFY(QFile::link(other, newLink));
                QCOMPARE(std::rename(qPrintable(newLink), qPrintable(link)), 0);
                break;
            }
            case DiskChange::Truncated:
                QVERIFY(QFile::resize(installed, QFileInfo(installed).size() / 2));
                break;
        }

        if (!laterChoicesSound) {
            // The piano, loaded at the start, as before; then the organ, chosen now, silent,
            // once the piano's tail has died away.
            for (FluidSynthEngine* synth : {playing.get(), untouched.get()}) {
                synth->handleShortMessage(packNoteOn(60));
            }
            const Take heardPiano = render(*playing, 300);
            const Take expectedPiano = render(*untouched, 300);
            QVERIFY(rms(heardPiano) > kAudible);
            QVERIFY(heardPiano.left == expectedPiano.left &&
                    heardPiano.right == expectedPiano.right);
            playing->handleShortMessage(packNoteOff(60));
            render(*playing, 5000);
            playing->handleShortMessage(kChurchOrgan);
            playing->handleShortMessage(packNoteOn(60));
            const double level = rms(render(*playing, 300));
            QVERIFY2(level < kSilent, qPrintable(QString::number(level)));
            return;
        }

        const std::vector<Take> expected = playEveryProgram(*untouched);
        const std::vector<Take> heard = playEveryProgram(*playing);
        for (int program = 0; program < 128; ++program) {
            QVERIFY2(heard[program].left == expected[program].left &&
                         heard[program].right == expected[program].right,
                     qPrintable(QStringLiteral("program %1 sounds otherwise").arg(program)));
        }
        Take all;
        for (const Take& take : heard) {
            all.left.insert(all.left.end(), take.left.begin(), take.left.end());
            all.right.insert(all.right.end(), take.right.begin(), take.right.end());
        }
        QVERIFY2(rms(all) > kAudible, qPrintable(QString::number(rms(all))));
    }

    void soundsAsFluidSynthLoadingTheFile_data() {
        QTest::addColumn<QString>("soundFont");
        QTest::addColumn<QList<int>>("programs");
        QTest::addColumn<bool>("samplesWhenChosen");
        QList<int> everyProgram;
        for (int program = 0; program < 128; ++program) everyProgram << program;
        // The test kit's own, every program of it, and those that fall back to the piano.
        const QList<int> kitPrograms{0, 1, 2, 4, 5, 6, 19, 100};
        QTest::newRow("test kit's SF2") << m_kitSoundFonts[0] << kitPrograms << false;
        QTest::newRow("test kit's SF3") << m_kitSoundFonts[1] << kitPrograms << false;
        QTest::newRow("TimGM6mb, every program") << kTimGM6mb << everyProgram << false;
        // Loading each instrument whole takes FluidSynth about a second: a few of them, the
        // piano, the organ, strings and the trumpet (stereo pairs, loops, velocity layers).
        QTest::newRow("MuseScore General Lite (SF3), four programs")
            << kMuseScoreGeneralLite << QList<int>{0, 19, 48, 56} << true;
        QTest::newRow("FluidR3, four programs") << kFluidR3 << QList<int>{0, 19, 48, 56} << false;
    }

    // Every key the program plays, at its one velocity, held and released, on each program in
    // turn: the same samples, sample for sample, as FluidSynth gives from the file itself,
    // its reverb and chorus included. The samples are copied (an SF3's decoded to the same
    // 16-bit words as FluidSynth's own decoding), so nothing less than the same is right.
    void soundsAsFluidSynthLoadingTheFile() {
        QFETCH(QString, soundFont);
        QFETCH(QList<int>, programs);
        QFETCH(bool, samplesWhenChosen);
        if (!QFileInfo::exists(soundFont)) QSKIP("this SoundFont is not installed here");
        auto synth = FluidSynthEngine::create(soundFont.toStdString());
        QVERIFY(synth);
        ReferenceSynth reference(soundFont.toStdString(), samplesWhenChosen);
        QVERIFY(reference.loaded());
        constexpr int kHeld = 40 * kFramesPerMs;
        constexpr int kReleased = 600 * kFramesPerMs;
        for (int program : programs) {
            synth->handleShortMessage(0xC0u + 256u * std::uint32_t(program));
            fluid_synth_program_change(reference.synth(), 0, program);
            double loudest = 0.0;
            for (int key = FluidSynthEngine::kLowestKey; key <= FluidSynthEngine::kHighestKey;
                 ++key) {
                synth->handleShortMessage(packNoteOn(key));
                fluid_synth_noteon(reference.synth(), 0, key, FluidSynthEngine::kVelocity);
                Take heard{std::vector<float>(kHeld), std::vector<float>(kHeld)};
                synth->render(heard.left.data(), heard.right.data(), kHeld);
                Take expected = reference.render(kHeld);
                synth->handleShortMessage(packNoteOff(key));
                fluid_synth_noteoff(reference.synth(), 0, key);
                // The last key's release is heard whole, the others' under the next keys.
                const int after = key == FluidSynthEngine::kHighestKey ? kReleased : kHeld / 4;
                Take heardAfter{std::vector<float>(after), std::vector<float>(after)};
                synth->render(heardAfter.left.data(), heardAfter.right.data(), after);
                Take expectedAfter = reference.render(after);
                for (const auto& [a, b] :
                     {std::pair{&heard, &expected}, std::pair{&heardAfter, &expectedAfter}}) {
                    const Difference difference = firstDifference(*b, *a);
                    QVERIFY2(difference.frame < 0,
                             qPrintable(QStringLiteral("program %1, key %2: frame %3 differs by %4")
                                            .arg(program)
                                            .arg(key)
                                            .arg(difference.frame)
                                            .arg(difference.by)));
                }
                loudest = std::max({loudest, rms(expected), rms(expectedAfter)});
            }
            // A program that sounds (a pad's slow attack is quiet this soon), not silence
            // compared with silence.
            QVERIFY2(loudest > 10 * kSilent, qPrintable(QStringLiteral("program %1").arg(program)));
        }
    }

    void preparedInstrumentIsReadBeforeTheChange_data() {
        QTest::addColumn<bool>("prepared");
        QTest::newRow("prepared, then chosen") << true;
        QTest::newRow("chosen only") << false;
    }

    // An instrument prepared (as the PipeWire stream does before it holds the synthesizer)
    // is read from the file then: the file cut short in place before the program change
    // itself, the organ still sounds as from the untouched file; unprepared, it is silent.
    void preparedInstrumentIsReadBeforeTheChange() {
        QFETCH(bool, prepared);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString installed = dir.filePath("installed.sf2");
        QVERIFY(QFile::copy(QString::fromStdString(m_soundFont), installed));
        auto playing = FluidSynthEngine::create(installed.toStdString());
        QVERIFY(playing);
        auto untouched = engine();
        if (prepared) playing->prepare(kChurchOrgan);
        QVERIFY(QFile::resize(installed, QFileInfo(installed).size() / 2));
        for (FluidSynthEngine* synth : {playing.get(), untouched.get()}) {
            synth->handleShortMessage(kChurchOrgan);
            synth->handleShortMessage(packNoteOn(60));
        }
        const Take heard = render(*playing, 300);
        const Take expected = render(*untouched, 300);
        QVERIFY(rms(expected) > kAudible);
        if (prepared) {
            QVERIFY(heard.left == expected.left && heard.right == expected.right);
        } else {
            QVERIFY2(rms(heard) < kSilent, qPrintable(QString::number(rms(heard))));
        }
    }

    void noAudioDriverGivesNoSynth() {
        QVERIFY(!FluidSynthBackend::open(m_soundFont, {kNoSuchDriver}));
        QVERIFY(!FluidSynthBackend::open(m_soundFont, {}));
    }

    void soundFontIsReadOnlyOnceAudioRuns_data() {
        QTest::addColumn<AudioOutput>("output");
        QTest::newRow("no audio driver starts") << AudioOutput::NoDriverStarts;
        QTest::newRow("no PipeWire answers") << AudioOutput::NoPipeWire;
        // Offline, the way the tests render: there is always audio.
        QTest::newRow("rendered offline") << AudioOutput::Offline;
    }

    // With no audio output, no SoundFont candidate is opened beyond the look at its header,
    // and nothing of it is held. Told by the kernel's notes of the file's opens and reads.
    void soundFontIsReadOnlyOnceAudioRuns() {
        QFETCH(AudioOutput, output);
        const bool audioRuns = output == AudioOutput::Offline;
        const std::string path = m_kitSoundFonts[0].toStdString();
        QVERIFY(FluidSynthEngine::isSoundFont(path));  // the look, before the watch
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(inotify_add_watch(watch, path.c_str(), IN_OPEN | IN_ACCESS) >= 0);
        switch (output) {
            case AudioOutput::NoDriverStarts:
                QVERIFY(!FluidSynthBackend::open(path, {kNoSuchDriver}));
                break;
            case AudioOutput::NoPipeWire: {
                const QByteArray remote = qgetenv("PIPEWIRE_REMOTE");
                qputenv("PIPEWIRE_REMOTE", "tonkelin-test-no-such-pipewire");
                QVERIFY(!PipeWireSynthBackend::open(path));
                if (remote.isNull()) {
                    qunsetenv("PIPEWIRE_REMOTE");
                } else {
                    qputenv("PIPEWIRE_REMOTE", remote);
                }
                break;
            }
            case AudioOutput::Offline:
                QVERIFY(FluidSynthEngine::create(path));
                break;
        }
        char buffer[4096];
        const ssize_t got = read(watch, buffer, sizeof buffer);
        close(watch);
        // A file watched by itself gives events of no name. The synthesizer looks at the
        // header once more itself (one open, one read); reading the SoundFont is more.
        const int events = got > 0 ? int(got / ssize_t(sizeof(inotify_event))) : 0;
        if (audioRuns) {
            QVERIFY2(events > 2, qPrintable(QString::number(events)));
        } else {
            QCOMPARE(events, 2);
        }
    }
};

QTEST_APPLESS_MAIN(TestFluidSynthRender)
#include "test_fluidsynth_render.moc"
