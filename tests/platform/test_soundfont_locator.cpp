// Where the built-in synthesizer finds its General MIDI SoundFont.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "platform/midi/fluidsynth/fluidsynth_engine.h"
#include "platform/midi/fluidsynth/soundfont_locator.h"
#include "tests/support/first_readable_file.h"

using namespace tonkelin;

namespace {

QStringList toQt(const std::vector<std::string>& paths) {
    QStringList list;
    for (const std::string& p : paths) list << QString::fromStdString(p);
    return list;
}

// The lines a command prints; none when it fails.
QStringList run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

bool installed(const QString& package) {
    return run("dpkg-query", {"-W", "-f", "${Status}", package}).value(0) == "install ok installed";
}

}  // namespace

class TestSoundFontLocator : public QObject {
    Q_OBJECT

private slots:
    // The library's SoundFont, when it names one, comes first, and no path comes twice.
    void candidates_data() {
        const QStringList system = toQt(soundFontCandidates({}));
        QTest::addColumn<QString>("fluidSynthDefault");
        QTest::addColumn<QStringList>("candidates");
        QTest::newRow("no library default") << "" << system;
        QTest::newRow("library default first")
            << "/usr/local/share/soundfonts/gm.sf2"
            << QStringList{"/usr/local/share/soundfonts/gm.sf2"} + system;
        QStringList movedFirst = system;
        const QString known = movedFirst.takeAt(movedFirst.size() / 2);
        QTest::newRow("library default is one of the system's")
            << known << QStringList{known} + movedFirst;
    }

    void candidates() {
        QFETCH(QString, fluidSynthDefault);
        QFETCH(QStringList, candidates);
        QVERIFY(!soundFontCandidates({}).empty());
        QCOMPARE(toQt(soundFontCandidates(fluidSynthDefault.toStdString())), candidates);
        QCOMPARE(QSet<QString>(candidates.begin(), candidates.end()).size(), candidates.size());
    }

    // Every place in Debian's SoundFont folders is one that Debian's SoundFont packages
    // install, or the link of one of its SoundFont alternatives (FluidSynth's default among
    // them); those folders come before any other distribution's name.
    void systemPlacesAreDebians() {
        if (QStandardPaths::findExecutable("dpkg-query").isEmpty()) QSKIP("not Debian");
        for (const char* package : {"fluid-soundfont-gm", "timgm6mb-soundfont"}) {
            if (!installed(package)) {
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(package)));
            }
        }
        QSet<QString> debians;
        for (const QString& package :
             run("dpkg-query", {"-W", "-f", "${Package}\\n", "*soundfont*"})) {
            if (!installed(package)) continue;
            for (const QString& file : run("dpkg-query", {"-L", package})) debians << file;
        }
        bool outsideDebian = false;
        for (const QString& place : toQt(soundFontCandidates({}))) {
            const bool debian = place.startsWith("/usr/share/sounds/");
            if (!debian) {
                outsideDebian = true;
                continue;
            }
            QVERIFY2(!outsideDebian, qPrintable(place + " comes after another distribution's"));
            const QStringList alternative =
                run("update-alternatives", {"--query", QFileInfo(place).fileName()});
            QVERIFY2(debians.contains(place) || alternative.contains("Link: " + place),
                     qPrintable(place + " is neither a Debian package's file nor an alternative"));
        }
    }

    // On Debian the library's own SoundFont is the first place already: looking there first,
    // without loading the library, finds what the library would load.
    void fluidSynthsDefaultIsLookedAtFirst() {
        const std::string configured = FluidSynthEngine::configuredSoundFont();
        if (configured.empty()) QSKIP("FluidSynth names no SoundFont");
        if (!QString::fromStdString(configured).startsWith("/usr/share/sounds/")) {
            QSKIP("FluidSynth's SoundFont is not Debian's");
        }
        QCOMPARE(toQt(soundFontCandidates(configured)), toQt(soundFontCandidates({})));
    }

    void readable_data() {
        // Names in a fresh directory: "file" and "other" are files, "dir" a directory, "link" a
        // link to "file", "dangling" a link to nothing; "missing" does not exist.
        // `refused` names the files the check of content turns down (no check when empty).
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("found");

        QTest::newRow("every file, in the candidates' order")
            << QStringList{"other", "missing", "file"} << QStringList{}
            << QStringList{"other", "file"};
        QTest::newRow("a missing file is passed over")
            << QStringList{"missing", "file"} << QStringList{} << QStringList{"file"};
        QTest::newRow("an empty candidate is passed over")
            << QStringList{"", "file"} << QStringList{} << QStringList{"file"};
        QTest::newRow("a directory is passed over")
            << QStringList{"dir", "file"} << QStringList{} << QStringList{"file"};
        QTest::newRow("a link is followed")
            << QStringList{"link", "other"} << QStringList{} << QStringList{"link", "other"};
        QTest::newRow("a file found before through a link is left out")
            << QStringList{"link", "other", "file"} << QStringList{}
            << QStringList{"link", "other"};
        QTest::newRow("a link to a file found before is left out")
            << QStringList{"file", "link"} << QStringList{} << QStringList{"file"};
        QTest::newRow("the same file twice")
            << QStringList{"file", "file"} << QStringList{} << QStringList{"file"};
        QTest::newRow("a dangling link is passed over")
            << QStringList{"dangling", "file"} << QStringList{} << QStringList{"file"};
        QTest::newRow("a file whose content is refused is passed over")
            << QStringList{"file", "other"} << QStringList{"file"} << QStringList{"other"};
        QTest::newRow("every file refused")
            << QStringList{"file", "other"} << QStringList{"file", "other"} << QStringList{};
        QTest::newRow("none there")
            << QStringList{"missing", "dir", "dangling"} << QStringList{} << QStringList{};
        QTest::newRow("no candidates") << QStringList{} << QStringList{} << QStringList{};
    }

    void readable() {
        QFETCH(QStringList, candidates);
        QFETCH(QStringList, refused);
        QFETCH(QStringList, found);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char* name : {"file", "other"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("RIFF");
        }
        QVERIFY(QDir(dir.path()).mkdir("dir"));
        QVERIFY(QFile::link(dir.filePath("file"), dir.filePath("link")));
        QVERIFY(QFile::link(dir.filePath("nothing"), dir.filePath("dangling")));

        std::vector<std::string> paths;
        for (const QString& name : candidates) {
            paths.push_back(name.isEmpty() ? std::string() : dir.filePath(name).toStdString());
        }
        std::function<bool(const std::string&)> accept;
        if (!refused.isEmpty()) {
            accept = [&](const std::string& path) {
                return !refused.contains(QFileInfo(QString::fromStdString(path)).fileName());
            };
        }
        QStringList expected;
        for (const QString& name : found) expected << dir.filePath(name);
        QCOMPARE(toQt(readableFiles(paths, accept)), expected);
        QCOMPARE(QString::fromStdString(firstReadableFile(paths, accept)), expected.value(0));
    }
};

QTEST_APPLESS_MAIN(TestSoundFontLocator)
#include "test_soundfont_locator.moc"
