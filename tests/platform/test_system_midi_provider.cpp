// The mapper opens the first destination of its plan that opens, and nothing else.
#include <QTest>
#include <atomic>

#include "platform/midi/system_midi_provider.h"
#include "platform/midi/winmm.h"

using namespace tonkelin;

Q_DECLARE_METATYPE(tonkelin::MidiDiscovery)

namespace {

class FakeBackend final : public MidiBackend {
public:
    FakeBackend(std::string name, QStringList& received)
        : m_name(std::move(name)), m_received(received) {}
    // What arrived where: "<destination> <packed value in hex>".
    void sendShortMessage(std::uint32_t packed) override {
        m_received << QString::fromStdString(m_name) + " " + QString::number(packed, 16);
    }
    std::string describe() const override { return m_name; }

private:
    std::string m_name;
    QStringList& m_received;
};

// A synth on ALSA, a monitor on JACK and a SoundFont: three destinations.
MidiDiscovery everything() {
    MidiDiscovery d;
    d.alsaPresent = true;
    d.alsaPorts = {{128, 0, "FLUID Synth", "Synth input port",
                    kAlsaTypeMidiGeneric | kAlsaTypeSynthesizer,
                    kAlsaCapWrite | kAlsaCapSubsWrite}};
    d.jackRunning = true;
    d.jackMidiInputs = {{"midi-monitor:input", false, {}}};
    d.soundFonts = {"/sf/gm.sf2"};
    return d;
}

}  // namespace

class TestSystemMidiProvider : public QObject {
    Q_OBJECT

private slots:
    void opensFirstThatOpens_data() {
        QTest::addColumn<MidiDiscovery>("discovery");
        QTest::addColumn<QStringList>("refusing");
        QTest::addColumn<QStringList>("tried");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<unsigned>("devices");

        QTest::newRow("the ALSA synth")
            << everything() << QStringList{} << QStringList{"128:0"} << "128:0" << 3u;
        QTest::newRow("ALSA port gone: the JACK port")
            << everything() << QStringList{"128:0"} << QStringList{"128:0", "midi-monitor:input"}
            << "midi-monitor:input" << 3u;
        QTest::newRow("both ports gone: the embedded synth")
            << everything() << QStringList{"128:0", "midi-monitor:input"}
            << QStringList{"128:0", "midi-monitor:input", "/sf/gm.sf2"} << "/sf/gm.sf2" << 3u;
        QTest::newRow("nothing opens: silence")
            << everything() << QStringList{"128:0", "midi-monitor:input", "/sf/gm.sf2"}
            << QStringList{"128:0", "midi-monitor:input", "/sf/gm.sf2"} << "" << 3u;
        QTest::newRow("nothing there: nothing tried")
            << MidiDiscovery{} << QStringList{} << QStringList{} << "" << 0u;
    }

    void opensFirstThatOpens() {
        QFETCH(MidiDiscovery, discovery);
        QFETCH(QStringList, refusing);
        QFETCH(QStringList, tried);
        QFETCH(QString, opened);
        QFETCH(unsigned, devices);

        // Filled in on the mapper's thread; read once its close has returned.
        QStringList attempts;
        QStringList received;
        int probes = 0;
        SystemMidiProvider provider(
            [&] {
                ++probes;
                return discovery;
            },
            [&](const MidiRoute& route) -> std::unique_ptr<MidiBackend> {
                const QString target = QString::fromStdString(route.target);
                attempts << target;
                if (refusing.contains(target)) return nullptr;
                return std::make_unique<FakeBackend>(route.target, received);
            });
        Winmm winmm(provider);
        QCOMPARE(winmm.midiOutGetNumDevs(), devices);
        HMIDIOUT handle = 0;
        const MMRESULT result = winmm.midiOutOpen(&handle, MIDI_MAPPER, 0, 0, CALLBACK_NULL);
        if (devices == 0) {
            QCOMPARE(result, MIDIERR_NODEVICE);
            QCOMPARE(winmm.midiOutShortMsg(handle, 0x007F3C90u), MMSYSERR_INVALHANDLE);
        } else {
            // Open at once; what is sent waits for the destination, if one opens.
            QCOMPARE(result, MMSYSERR_NOERROR);
            QCOMPARE(winmm.midiOutShortMsg(handle, 0x007F3C90u), MMSYSERR_NOERROR);
            QCOMPARE(winmm.midiOutShortMsg(handle, 0x00003C80u), MMSYSERR_NOERROR);
            QCOMPARE(winmm.midiOutClose(handle), MMSYSERR_NOERROR);
        }
        QCOMPARE(attempts, tried);
        const QStringList expected =
            opened.isEmpty() ? QStringList{} : QStringList{opened + " 7f3c90", opened + " 3c80"};
        QCOMPARE(received, expected);
        // One look at the system serves the count and the open.
        QCOMPARE(probes, 1);
    }

    // The destination has gone and the mapper asks again: the system is looked at afresh,
    // and the plan of what is there now is followed.
    void aLaterOpenLooksAgain() {
        int probes = 0;
        QStringList attempts;
        QStringList received;
        SystemMidiProvider provider(
            [&] {
                MidiDiscovery d;
                d.jackRunning = true;
                d.jackMidiInputs = {
                    {QStringLiteral("synth-%1:input").arg(++probes).toStdString(), false, {}}};
                return d;
            },
            [&](const MidiRoute& route) -> std::unique_ptr<MidiBackend> {
                attempts << QString::fromStdString(route.target);
                return std::make_unique<FakeBackend>(route.target, received);
            });
        QCOMPARE(provider.deviceCount(), 1u);
        QVERIFY(provider.openMapper());
        QCOMPARE(probes, 1);
        QVERIFY(provider.openMapper());
        QCOMPARE(probes, 2);
        QCOMPARE(attempts, (QStringList{"synth-1:input", "synth-2:input"}));
    }

    // The look at the system starts with the provider, not with the first question.
    void looksAtTheSystemFromTheStart() {
        std::atomic<bool> looked{false};
        SystemMidiProvider provider(
            [&] {
                looked = true;
                return MidiDiscovery{};
            },
            [](const MidiRoute&) -> std::unique_ptr<MidiBackend> { return nullptr; });
        QTRY_VERIFY_WITH_TIMEOUT(looked.load(), 10000);
        QCOMPARE(provider.deviceCount(), 0u);
    }
};

QTEST_APPLESS_MAIN(TestSystemMidiProvider)
#include "test_system_midi_provider.moc"
