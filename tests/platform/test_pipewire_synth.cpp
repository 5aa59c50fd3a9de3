// The built-in synthesizer on a PipeWire of the test's own (PipeWire, WirePlumber and its
// PulseAudio layer, a null sink listened to at its monitor): it plays into a stream of its
// own, which mixers show as Tonkelin, and a key is heard at the sink. PipeWire stopped and
// started again, the program plays into the new one by itself, and the next key is heard.
#include <pthread.h>
#include <sched.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/midi/fluidsynth/fluidsynth_routes.h"
#include "platform/midi/system_midi.h"
#include "tests/platform/pulse_test_server.h"
#include "tests/support/sound_server.h"
#include "tests/support/system_app.h"

using namespace tonkelin;
using tonkelin::test::kBackTimeoutMs;
using tonkelin::test::kHearTimeoutMs;
using tonkelin::test::kLoud;
using tonkelin::test::PulseListener;
using tonkelin::test::SoundServer;

namespace {

// PipeWire's node for the program's stream, as pw-dump shows it; empty when there is none.
QJsonObject tonkelinNodeInfo() {
    QProcess dump;
    dump.start(QStringLiteral("pw-dump"), {});
    if (!dump.waitForFinished(10000)) return {};
    const QJsonArray objects = QJsonDocument::fromJson(dump.readAllStandardOutput()).array();
    for (const QJsonValue& object : objects) {
        if (object[QStringLiteral("type")].toString() != QStringLiteral("PipeWire:Interface:Node"))
            continue;
        const QJsonObject info = object[QStringLiteral("info")].toObject();
        if (info[QStringLiteral("props")][QStringLiteral("application.name")].toString() ==
            QStringLiteral("Tonkelin"))
            return info;
    }
    return {};
}

// Its properties.
QJsonObject tonkelinNode() {
    return tonkelinNodeInfo()[QStringLiteral("props")].toObject();
}

// Its state: "running" while it plays in the graph.
QString tonkelinNodeState() {
    return tonkelinNodeInfo()[QStringLiteral("state")].toString();
}

// Threads of this process in a realtime scheduling class.
int realtimeThreads() {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const int policy =
            sched_getscheduler(std::stoi(task.path().filename().string())) & ~SCHED_RESET_ON_FORK;
        count += policy == SCHED_FIFO || policy == SCHED_RR;
    }
    return count;
}

// Whether this process may put a thread of its own in a realtime class.
bool mayRunRealtime() {
    bool may = false;
    std::thread([&may] {
        sched_param param{};
        param.sched_priority = 1;
        may = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    }).join();
    return may;
}

// Waits for the program's window and for its stream to run (a key played before would come
// too late and be dropped), then plays its first key button's Z and listens for it.
void firstKeyIsHeard(test::SystemApp& app, PulseListener& ear, const char* otherwise) {
    QVERIFY(QTest::qWaitForWindowExposed(&app.form()));
    QTRY_COMPARE_WITH_TIMEOUT(tonkelinNodeState(), QStringLiteral("running"), kBackTimeoutMs);
    QVERIFY2(levelOfKeyPress(ear, app.form().Command1(0), Qt::Key_Z) >= kLoud, otherwise);
}

}  // namespace

class TestPipeWireSynth : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        for (const std::string& tool : SoundServer::tools(SoundServer::Kind::PipeWire)) {
            if (QStandardPaths::findExecutable(QString::fromStdString(tool)).isEmpty())
                QSKIP(qPrintable(QString::fromStdString(tool) + " is not installed"));
        }
        if (QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pw-dump")).isEmpty())
            QSKIP("parec or pw-dump is not installed");
        if (const QString why = test::whyNoBuiltInSynthesizer(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // The built-in synthesizer is to be the destination: no JACK server.
        qputenv("JACK_DEFAULT_SERVER", "tonkelin-test-absent");

        QVERIFY(m_dir.isValid());
        m_server =
            std::make_unique<SoundServer>(SoundServer::Kind::PipeWire, m_dir.path().toStdString());
        std::string why;
        QVERIFY2(m_server->start(&why), why.c_str());
        const std::vector<MidiRoute> plan =
            planMidiRoutes(lookAtMidiSystem(systemMidiDestinations()));
        if (plan.empty() || plan.front().destination != kFluidSynthDestinationName)
            QSKIP("this machine has a MIDI destination that comes before the synthesizer");
        // PipeWire's own stream, before PipeWire's PulseAudio layer.
        QVERIFY(!plan.front().via.empty());
        QVERIFY(fluidSynthAudioWays(plan.front()).front().audio == FluidSynthAudio::PipeWireStream);
    }
    void cleanupTestCase() { m_server.reset(); }

    void keySoundsThroughItsOwnStream() {
        const bool realtime = mayRunRealtime();
        QCOMPARE(realtimeThreads(), 0);
        PulseListener ear(SoundServer::kMonitor);
        QVERIFY(ear.start());
        test::SystemApp app;
        firstKeyIsHeard(app, ear, "no sound after a key");
        if (QTest::currentTestFailed()) return;
        // The stream renders on a realtime thread: an ordinary one is woken late now and then
        // on a busy machine, and each time the graph loses a cycle.
        if (realtime)
            QVERIFY(realtimeThreads() > 0);
        else
            qInfo("no realtime threads for this process here: their class is not looked at");

        // A node of PipeWire's own, not a client of its PulseAudio layer, named for mixers.
        QJsonObject node;
        QTRY_VERIFY_WITH_TIMEOUT(!(node = tonkelinNode()).isEmpty(), kHearTimeoutMs);
        QCOMPARE(node[QStringLiteral("media.role")].toString(), QStringLiteral("Music"));
        QCOMPARE(node[QStringLiteral("media.category")].toString(), QStringLiteral("Playback"));
        QCOMPARE(node[QStringLiteral("application.icon-name")].toString(),
                 QStringLiteral("io.github.tonkelin.Tonkelin"));
        QCOMPARE(node[QStringLiteral("node.description")].toString(), QStringLiteral("Tonkelin"));
        QCOMPARE(node[QStringLiteral("node.latency")].toString(), QStringLiteral("64/48000"));
        QVERIFY(node[QStringLiteral("client.api")].toString() != QStringLiteral("pipewire-pulse"));
        app.form().close();
    }

    void nextKeySoundsAfterPipeWireRestarts() {
        auto ear = std::make_unique<PulseListener>(SoundServer::kMonitor);
        QVERIFY(ear->start());
        test::SystemApp app;
        firstKeyIsHeard(app, *ear, "no sound before the restart");
        if (QTest::currentTestFailed()) return;
        QWidget* key = app.form().Command1(0);
        QTRY_VERIFY_WITH_TIMEOUT(!tonkelinNode().isEmpty(), kHearTimeoutMs);

        ear.reset();
        m_server->stop();
        std::string why;
        QVERIFY2(m_server->start(&why), why.c_str());
        QElapsedTimer sinceBack;
        sinceBack.start();
        ear = std::make_unique<PulseListener>(SoundServer::kMonitor);
        QVERIFY(ear->start());
        QTRY_COMPARE_WITH_TIMEOUT(tonkelinNodeState(), QStringLiteral("running"), kBackTimeoutMs);
        qInfo("playing into the new PipeWire %lld ms after it was back", sinceBack.elapsed());

        const int heard = levelOfKeyPress(*ear, key, Qt::Key_X);
        app.form().close();
        QVERIFY2(heard >= kLoud, qPrintable(QStringLiteral("level %1 after a key").arg(heard)));
    }

    // Away from the window, the stream leaves the graph to its own pace; back at it, a key is
    // heard again.
    void streamRestsWhileTheWindowIsInactive() {
        auto ear = std::make_unique<PulseListener>(SoundServer::kMonitor);
        QVERIFY(ear->start());
        test::SystemApp app;
        firstKeyIsHeard(app, *ear, "no sound at first");
        if (QTest::currentTestFailed()) return;
        QWidget* key = app.form().Command1(0);
        QTRY_COMPARE_WITH_TIMEOUT(tonkelinNodeState(), QStringLiteral("running"), kHearTimeoutMs);

        QWidget elsewhere;
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
        QApplication::setActiveWindow(&elsewhere);
        QTRY_VERIFY_WITH_TIMEOUT(!app.form().isActiveWindow(), kHearTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(tonkelinNodeState() != QStringLiteral("running"), kBackTimeoutMs);

        QApplication::setActiveWindow(&app.form());
        QTRY_COMPARE_WITH_TIMEOUT(tonkelinNodeState(), QStringLiteral("running"), kHearTimeoutMs);
        const int heard = levelOfKeyPress(*ear, key, Qt::Key_X);
        app.form().close();
        QVERIFY2(heard >= kLoud, qPrintable(QStringLiteral("level %1 after a key").arg(heard)));
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SoundServer> m_server;
};

QTEST_MAIN(TestPipeWireSynth)
#include "test_pipewire_synth.moc"
