// The real program started on a machine without a sound card or a sound server, where it
// chooses the built-in synthesizer and none of its audio drivers starts: what the ALSA
// library, FluidSynth and libjack say about it goes to the developers' log, not to stderr.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <csignal>

#include "platform/midi/fluidsynth/fluidsynth_engine.h"
#include "platform/midi/fluidsynth/soundfont_locator.h"
#include "tests/support/first_readable_file.h"

using namespace tonkelin;

namespace {

constexpr int kStartLimitMs = 60000;

bool hasLineStartingWith(const QString& output, const QString& start) {
    const QStringList lines = output.split(QLatin1Char('\n'));
    return std::any_of(lines.begin(), lines.end(),
                       [&](const QString& line) { return line.startsWith(start); });
}

bool libraryLoaded(qint64 pid, const QString& library) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library.toUtf8());
}

}  // namespace

class TestQuietStart : public QObject {
    Q_OBJECT

    QString m_program;
    QString m_quiet;  // the program's stderr with the developers' log off
    QString m_debug;  // and with it on

    // Starts the program, ends it with SIGTERM once it has tried the built-in synthesizer,
    // and keeps what it wrote to stderr.
    void start(bool developersLog, QString& err) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
        if (developersLog) {
            env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tonkelin.debug=true"));
        } else {
            env.remove(QStringLiteral("QT_LOGGING_RULES"));
        }
        // No sound server and no JACK server, whatever else runs on this machine.
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent"));
        env.insert(QStringLiteral("JACK_DEFAULT_SERVER"),
                   QStringLiteral("tonkelin-quiet-%1").arg(QCoreApplication::applicationPid()));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(m_program, {});
        QVERIFY2(program.waitForStarted(kStartLimitMs), "the program does not start");
        QElapsedTimer waited;
        waited.start();
        // With the log on, it says when the mapper has tried every destination; with it off,
        // the mapper is on its way once FluidSynth is loaded, and the close waits for it.
        const auto triedSynth = [&] {
            err += QString::fromLocal8Bit(program.readAllStandardError());
            if (!developersLog) return libraryLoaded(program.processId(), "libfluidsynth");
            return err.contains(QStringLiteral("MIDI mapper sends to")) ||
                   err.contains(QStringLiteral("MIDI mapper: no output"));
        };
        while (!triedSynth() && program.state() == QProcess::Running &&
               waited.elapsed() < kStartLimitMs) {
            program.waitForReadyRead(50);
        }
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        if (!program.waitForFinished(kStartLimitMs)) {
            program.kill();
            program.waitForFinished();
            QFAIL("the program does not end on SIGTERM");
        }
        err += QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 qPrintable(err));
    }

private slots:
    void initTestCase() {
        m_program = qEnvironmentVariable("TONKELIN_PROGRAM");
        if (m_program.isEmpty()) QSKIP("TONKELIN_PROGRAM does not name the program");
        if (QFileInfo::exists(QStringLiteral("/dev/snd"))) {
            QSKIP("this machine has a sound card or an ALSA sequencer: something may play");
        }
        if (firstReadableFile(soundFontCandidates({}), FluidSynthEngine::isSoundFont).empty()) {
            QSKIP("no General MIDI SoundFont is installed: no built-in synthesizer to choose");
        }
        start(false, m_quiet);
        if (QTest::currentTestFailed()) return;
        start(true, m_debug);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(m_debug.contains(QStringLiteral("MIDI mapper: no output")), qPrintable(m_debug));
    }

    void libraryMessages_data() {
        QTest::addColumn<QString>("onStderr");  // how the library starts a line of its own
        QTest::addColumn<QString>("inTheLog");  // and how the developers' log shows it
        QTest::newRow("ALSA") << QStringLiteral("ALSA lib ") << QStringLiteral("tonkelin: ALSA:");
        QTest::newRow("FluidSynth")
            << QStringLiteral("fluidsynth: ") << QStringLiteral("tonkelin: FluidSynth ");
        QTest::newRow("JACK") << QStringLiteral("Cannot connect to server")
                              << QStringLiteral("tonkelin: JACK: Cannot connect to server");
    }

    void libraryMessages() {
        QFETCH(QString, onStderr);
        QFETCH(QString, inTheLog);
        QVERIFY2(!hasLineStartingWith(m_quiet, onStderr), qPrintable(m_quiet));
        QVERIFY2(!hasLineStartingWith(m_quiet, inTheLog), qPrintable(m_quiet));
        QVERIFY2(!hasLineStartingWith(m_debug, onStderr), qPrintable(m_debug));
        QVERIFY2(hasLineStartingWith(m_debug, inTheLog), qPrintable(m_debug));
    }
};

QTEST_GUILESS_MAIN(TestQuietStart)
#include "test_quiet_start.moc"
