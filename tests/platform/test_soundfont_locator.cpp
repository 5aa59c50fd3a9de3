// Where the built-in synthesizer finds its General MIDI SoundFont.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "platform/midi/fluidsynth/soundfont_locator.h"

using namespace tonkelin;

namespace {

QStringList toQt(const std::vector<std::string>& paths) {
    QStringList list;
    for (const std::string& p : paths) list << QString::fromStdString(p);
    return list;
}

}  // namespace

class TestSoundFontLocator : public QObject {
    Q_OBJECT

private slots:
    void candidates_data() {
        QTest::addColumn<QString>("fluidSynthDefault");
        QTest::addColumn<QStringList>("candidates");

        QTest::newRow("library default first")
            << "/usr/local/share/soundfonts/gm.sf2"
            << QStringList{
                   "/usr/local/share/soundfonts/gm.sf2",   "/usr/share/sounds/sf3/default-GM.sf3",
                   "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                   "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/soundfonts/default.sf2"};
        QTest::newRow("no library default")
            << ""
            << QStringList{
                   "/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf2/default-GM.sf2",
                   "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                   "/usr/share/soundfonts/default.sf2"};
        QTest::newRow("library default is a known file")
            << "/usr/share/sounds/sf2/TimGM6mb.sf2"
            << QStringList{
                   "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
                   "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                   "/usr/share/soundfonts/default.sf2"};
    }

    void candidates() {
        QFETCH(QString, fluidSynthDefault);
        QFETCH(QStringList, candidates);
        QCOMPARE(toQt(soundFontCandidates(fluidSynthDefault.toStdString())), candidates);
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
