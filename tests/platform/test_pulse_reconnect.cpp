// The built-in synthesizer on a PulseAudio server of the test's own (a null sink, listened to
// at its monitor) that crashes and starts again: the program plays into the new server by
// itself, a key pressed about two seconds after the server is back is heard, and the note
// held across the crash is not heard again.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "platform/midi/fluidsynth/fluidsynth_routes.h"
#include "platform/midi/system_midi.h"
#include "tests/platform/pulse_test_server.h"
#include "tests/support/system_app.h"

using namespace tonkelin;
using tonkelin::test::kBackTimeoutMs;
using tonkelin::test::kHearTimeoutMs;
using tonkelin::test::kLoud;
using tonkelin::test::PulseListener;
using tonkelin::test::PulseTestServer;

class TestPulseReconnect : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!PulseTestServer::installed()) QSKIP("pulseaudio, pactl or parec is not installed");
        if (const QString why = test::whyNoBuiltInSynthesizer(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // The built-in synthesizer is to be the destination, on PulseAudio: no JACK server.
        qputenv("JACK_DEFAULT_SERVER", "tonkelin-test-absent");
        const std::vector<MidiRoute> plan =
            planMidiRoutes(lookAtMidiSystem(systemMidiDestinations()));
        if (plan.empty() || plan.front().destination != kFluidSynthDestinationName)
            QSKIP("this machine has a MIDI destination that comes before the synthesizer");
    }

    void keySoundsAfterTheServerRestarts() {
        PulseTestServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        PulseListener ear;
        QVERIFY(ear.start());

        test::SystemApp app;
        QVERIFY(QTest::qWaitForWindowExposed(&app.form()));
        QWidget* key = app.form().Command1(0);
        // Played before the synthesizer is ready, a note would come too late and be dropped.
        QTRY_VERIFY_WITH_TIMEOUT(server.streams() > 0, kBackTimeoutMs);
        QVERIFY2(levelOfKeyPress(ear, key, Qt::Key_Z) >= kLoud, "no sound before the crash");
        // Held across the crash.
        QTest::keyPress(key, Qt::Key_X);

        ear.stop();
        server.kill();
        QVERIFY2(server.start(&error), qPrintable(error));
        QElapsedTimer sinceBack;
        sinceBack.start();
        QVERIFY(ear.start());
        QTRY_VERIFY_WITH_TIMEOUT(server.streams() > 0, kBackTimeoutMs);
        qInfo("playing into the new server %lld ms after it was back", sinceBack.elapsed());
        // The note held across the crash does not sound again.
        const int replayed = ear.loudestFor(std::max(300, int(2000 - sinceBack.elapsed())));
        QVERIFY2(replayed < kLoud,
                 qPrintable(QStringLiteral("level %1 before a key").arg(replayed)));

        QTest::keyRelease(key, Qt::Key_X);
        const int heard = levelOfKeyPress(ear, key, Qt::Key_C);
        app.form().close();
        QVERIFY2(heard >= kLoud, qPrintable(QStringLiteral("level %1 after a key").arg(heard)));
    }
};

QTEST_MAIN(TestPulseReconnect)
#include "test_pulse_reconnect.moc"
