// The mapper's choice of destination over made-up systems: each destination's own rules over
// a made-up look, walked by the route plan in the system's order.
#include <QTest>

#include "platform/midi/alsa/alsa_routes.h"
#include "platform/midi/fluidsynth/fluidsynth_routes.h"
#include "platform/midi/jack/jack_routes.h"
#include "platform/midi/midi_route_plan.h"

using namespace tonkelin;

namespace {

// What each destination's look found.
struct MadeUpSystem {
    AlsaSequencerLook alsa;
    JackServerLook jack;
    std::vector<std::string> soundFonts;
    bool soundServerIsPipeWire = false;
};

// The system as the mapper sees it: the ALSA sequencer, then JACK, then the built-in synthesizer.
MidiSystem described(const MadeUpSystem& system) {
    return {{{kAlsaDestinationName, MidiServer::None, alsaOffer(system.alsa)},
             {kJackDestinationName, MidiServer::Jack, jackOffer(system.jack)},
             {kFluidSynthDestinationName, MidiServer::None,
              fluidSynthOffer(system.soundFonts, system.soundServerIsPipeWire)}}};
}

}  // namespace

Q_DECLARE_METATYPE(MadeUpSystem)

namespace {

constexpr unsigned kWritable = kAlsaCapWrite | kAlsaCapSubsWrite;
constexpr unsigned kReadable = 1u << 0 | 1u << 5;  // read, subscribe to read
constexpr int kOwnClient = 130;
const std::string kSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
const std::string kOtherSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// Ports as a desktop shows them.
const AlsaPortInfo kSystemAnnounce{0, 1, "System", "Announce", 0, kReadable};
const AlsaPortInfo kThrough{14,
                            0,
                            "Midi Through",
                            "Midi Through Port-0",
                            kAlsaTypeMidiGeneric | kAlsaTypeSoftware | kAlsaTypeApplication,
                            kWritable | kReadable};
const AlsaPortInfo kPipeWireBridge{32,
                                   0,
                                   "Midi-Bridge",
                                   "Midi Through:(playback_0) Midi Through Port-0",
                                   kAlsaTypeMidiGeneric | kAlsaTypeHardware | kAlsaTypePort,
                                   kWritable | kReadable};
const AlsaPortInfo kPipeWireEvents{
    33, 0, "PipeWire-RT-Event", "input", kAlsaTypeMidiGeneric | kAlsaTypeApplication, kWritable};
const AlsaPortInfo kOwnPort{
    kOwnClient, 0, "Tonkelin", "Tonkelin", kAlsaTypeMidiGeneric | kAlsaTypeApplication, kWritable};
const AlsaPortInfo kKeyboardOut{20,
                                0,
                                "Keystation",
                                "Keystation MIDI 1",
                                kAlsaTypeMidiGeneric | kAlsaTypeHardware | kAlsaTypePort,
                                kReadable};
const AlsaPortInfo kUsbMidi{24,
                            0,
                            "UM-ONE",
                            "UM-ONE MIDI 1",
                            kAlsaTypeMidiGeneric | kAlsaTypeHardware | kAlsaTypePort,
                            kWritable | kReadable};
const AlsaPortInfo kFluidSynth{
    128,
    0,
    "FLUID Synth (4242)",
    "Synth input port (4242:0)",
    kAlsaTypeMidiGeneric | kAlsaTypeMidiGm | kAlsaTypeSynthesizer | kAlsaTypeApplication,
    kWritable};
const AlsaPortInfo kOplSynth{17,
                             0,
                             "OPL3 FM synth",
                             "OPL3 FM Port",
                             kAlsaTypeMidiGm | kAlsaTypeSynth | kAlsaTypeHardware,
                             kWritable};
const AlsaPortInfo kControlOnly{129, 0, "Sequencer", "control", kAlsaTypeApplication, kWritable};
const AlsaPortInfo kNotSubscribable{131, 0, "Private", "in", kAlsaTypeMidiGeneric, kAlsaCapWrite};
const AlsaPortInfo kNoExport{
    132, 0, "Hidden", "in", kAlsaTypeMidiGeneric, kWritable | kAlsaCapNoExport};

const JackPortInfo kMonitor{"midi-monitor:input", false, {}};
const JackPortInfo kPhysicalOut{
    "system:midi_playback_1", true, {"alsa_pcm:UM-ONE/midi_playback_1"}};
const JackPortInfo kPhysicalThrough{
    "system:midi_playback_2", true, {"alsa_pcm:Midi-Through/midi_playback_1"}};
const JackPortInfo kA2j{"a2j:UM-ONE [24] (playback): UM-ONE MIDI 1", false, {}};
const JackPortInfo kJackThrough{"Midi-Through:input", false, {}};
const JackPortInfo kPipeWireJackBridge{"Midi-Bridge:UM-ONE:(playback_0) UM-ONE MIDI 1", true, {}};
const JackPortInfo kOwnJackPort{"Tonkelin:in", false, {}};

MadeUpSystem alsa(std::vector<AlsaPortInfo> ports) {
    MadeUpSystem d;
    d.alsa.present = true;
    d.alsa.ownClient = kOwnClient;
    d.alsa.ports = std::move(ports);
    return d;
}

MadeUpSystem withJack(MadeUpSystem d, std::vector<JackPortInfo> inputs) {
    d.jack.running = true;
    d.jack.midiInputs = std::move(inputs);
    return d;
}

MadeUpSystem withSoundFont(MadeUpSystem d) {
    d.soundFonts = {kSoundFont};
    return d;
}

MadeUpSystem withTwoSoundFonts(MadeUpSystem d) {
    d.soundFonts = {kSoundFont, kOtherSoundFont};
    return d;
}

// "<destination> <target>", and the ways to it in brackets where there are any (only the
// built-in synthesizer has ways: its audio drivers).
QString show(const MidiRoute& route) {
    QString shown = QString::fromStdString(route.destination + " " + route.target);
    if (route.via.empty()) return shown;
    QStringList via;
    for (const FluidSynthAudioWay& way : fluidSynthAudioWays(route)) via << way.driver;
    return shown + " [" + via.join(' ') + "]";
}

const QString kSynthNoJack =
    QString::fromStdString("fluidsynth " + kSoundFont) + " [pulseaudio alsa]";
const QString kSynthWithJack =
    QString::fromStdString("fluidsynth " + kSoundFont) + " [pulseaudio jack alsa]";
const QString kOtherSynthNoJack =
    QString::fromStdString("fluidsynth " + kOtherSoundFont) + " [pulseaudio alsa]";
const QString kOtherSynthWithJack =
    QString::fromStdString("fluidsynth " + kOtherSoundFont) + " [pulseaudio jack alsa]";

}  // namespace

class TestMidiRoutePlan : public QObject {
    Q_OBJECT

private slots:
    void plan_data() {
        QTest::addColumn<MadeUpSystem>("system");
        QTest::addColumn<QStringList>("routes");
        QTest::addColumn<unsigned>("outputs");

        QTest::newRow("nothing at all") << MadeUpSystem{} << QStringList{} << 0u;
        QTest::newRow("ALSA missing, SoundFont there")
            << withSoundFont({}) << QStringList{kSynthNoJack} << 1u;
        QTest::newRow("ALSA with only through and sound-server ports")
            << withSoundFont(
                   alsa({kSystemAnnounce, kThrough, kPipeWireBridge, kPipeWireEvents, kOwnPort}))
            << QStringList{kSynthNoJack} << 1u;
        QTest::newRow("ALSA with only through ports, no SoundFont")
            << alsa({kSystemAnnounce, kThrough}) << QStringList{} << 0u;
        QTest::newRow("ALSA ports that take no subscription, or only send")
            << withSoundFont(alsa({kKeyboardOut, kNotSubscribable, kNoExport, kControlOnly}))
            << QStringList{kSynthNoJack} << 1u;
        QTest::newRow("ALSA synth") << withSoundFont(alsa({kSystemAnnounce, kThrough, kFluidSynth}))
                                    << QStringList{"alsa 128:0", kSynthNoJack} << 2u;
        QTest::newRow("ALSA hardware synth without a generic MIDI type")
            << alsa({kThrough, kOplSynth}) << QStringList{"alsa 17:0"} << 1u;
        QTest::newRow("ALSA hardware port")
            << withSoundFont(alsa({kThrough, kKeyboardOut, kUsbMidi}))
            << QStringList{"alsa 24:0", kSynthNoJack} << 2u;
        QTest::newRow("ALSA: the first of synth and hardware in the sequencer's order")
            << alsa({kThrough, kUsbMidi, kFluidSynth}) << QStringList{"alsa 24:0"} << 2u;
        QTest::newRow("ALSA ports of a missing sequencer are ignored") << [] {
            MadeUpSystem d = alsa({kFluidSynth});
            d.alsa.present = false;
            return d;
        }() << QStringList{} << 0u;
        QTest::newRow("ALSA without a synth falls through to JACK")
            << withJack(alsa({kThrough, kPipeWireEvents}), {kMonitor})
            << QStringList{"jack midi-monitor:input"} << 1u;
        QTest::newRow("ALSA synth comes before JACK")
            << withSoundFont(withJack(alsa({kFluidSynth}), {kMonitor}))
            << QStringList{"alsa 128:0", "jack midi-monitor:input", kSynthWithJack} << 3u;
        QTest::newRow("JACK with a foreign MIDI input")
            << withSoundFont(withJack({}, {kMonitor}))
            << QStringList{"jack midi-monitor:input", kSynthWithJack} << 2u;
        QTest::newRow("JACK without a foreign MIDI input")
            << withSoundFont(withJack(
                   {}, {kA2j, kJackThrough, kPipeWireJackBridge, kOwnJackPort, kPhysicalThrough}))
            << QStringList{kSynthWithJack} << 1u;
        QTest::newRow("JACK without any MIDI input, no SoundFont")
            << withJack({}, {}) << QStringList{} << 0u;
        QTest::newRow("JACK physical ports come before the others")
            << withJack({}, {kMonitor, kPhysicalThrough, kPhysicalOut})
            << QStringList{"jack system:midi_playback_1"} << 2u;
        QTest::newRow("two SoundFonts: the built-in synthesizer with each in turn")
            << withTwoSoundFonts(alsa({kThrough, kUsbMidi}))
            << QStringList{"alsa 24:0", kSynthNoJack, kOtherSynthNoJack} << 2u;
        QTest::newRow("two SoundFonts, both on JACK audio as well")
            << withTwoSoundFonts(withJack({}, {kMonitor}))
            << QStringList{"jack midi-monitor:input", kSynthWithJack, kOtherSynthWithJack} << 2u;
        QTest::newRow("PipeWire desktop: the synth's own stream before PipeWire's PulseAudio layer")
            <<
            [] {
                MadeUpSystem d = withSoundFont({});
                d.soundServerIsPipeWire = true;
                return d;
            }()
            << QStringList{QString::fromStdString("fluidsynth " + kSoundFont) +
                           " [pipewire-stream pulseaudio alsa]"}
            << 1u;
        QTest::newRow("under pw-jack, PipeWire's JACK face without a MIDI input: its own stream")
            <<
            [] {
                MadeUpSystem d = withSoundFont(withJack({}, {kPipeWireJackBridge}));
                d.soundServerIsPipeWire = true;
                return d;
            }()
            << QStringList{QString::fromStdString("fluidsynth " + kSoundFont) +
                           " [pipewire-stream pulseaudio jack alsa]"}
            << 1u;
        QTest::newRow("JACK ports of a server that does not run are ignored") << [] {
            MadeUpSystem d = withSoundFont(withJack({}, {kMonitor}));
            d.jack.running = false;
            return d;
        }() << QStringList{kSynthNoJack} << 1u;
    }

    void plan() {
        QFETCH(MadeUpSystem, system);
        QFETCH(QStringList, routes);
        QFETCH(unsigned, outputs);
        QStringList planned;
        for (const MidiRoute& route : planMidiRoutes(described(system))) planned << show(route);
        QCOMPARE(planned, routes);
        QCOMPARE(usableOutputCount(described(system)), outputs);
    }
};

QTEST_APPLESS_MAIN(TestMidiRoutePlan)
#include "test_midi_route_plan.moc"
