// The destination that went away and came back is taken back, and only that one: the rules
// that find it back (a JACK port by its full name, an ALSA port by its client's and its own
// names, whatever its new numbers), the ALSA sequencer's announcements that tell a port gone,
// and the mapper on made-up desktops whose ports come and go.
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/midi/alsa/alsa_port_loss.h"
#include "platform/midi/alsa/alsa_routes.h"
#include "platform/midi/jack/jack_routes.h"
#include "platform/midi/system_midi_provider.h"
#include "platform/midi/winmm.h"
#include "tests/support/midi_offers.h"
#include "tests/support/test_app.h"

using namespace tonkelin;

namespace {

using Messages = std::vector<std::uint32_t>;
using Kind = AlsaAnnouncement::Kind;
using Announcements = std::vector<AlsaAnnouncement>;

constexpr std::uint32_t kProgram5 = 0x05C0u;
constexpr const char* kSoundFont = "/sf/gm.sf2";

// Ports of the ALSA sequencer as a desktop has them.
AlsaPortInfo alsaSynth(int client, const char* clientName = "FLUID Synth") {
    return {client,
            0,
            clientName,
            "Synth input port",
            kAlsaTypeSynth | kAlsaTypeSoftware,
            kAlsaCapWrite | kAlsaCapSubsWrite};
}
const AlsaPortInfo kAlsaThrough{14,
                                0,
                                "Midi Through",
                                "Midi Through Port-0",
                                kAlsaTypeMidiGeneric | kAlsaTypeSoftware,
                                kAlsaCapWrite | kAlsaCapSubsWrite};

AlsaSequencerLook sequencerWith(std::vector<AlsaPortInfo> ports) {
    return {true, 130, std::move(ports)};
}

MidiRoute lostAlsaSynth() {
    return {"alsa", "128:0", {}, "FLUID Synth:Synth input port"};
}

// A desktop's MIDI as the mapper sees it through the system provider: another program's
// ports on JACK or on the ALSA sequencer, which come and go, then the built-in synthesizer,
// always there. Each destination the mapper opens keeps what it received.
class ChangingDesktop {
public:
    enum class System { Jack, Alsa };

    struct Opened {
        std::string target;
        Messages received;
        bool closed = false;
        // JACK: its port went away. ALSA: the announcements it has read so far, and its loss.
        bool portGone = false;
        std::size_t announcementsRead = 0;
        std::optional<AlsaPortLoss> loss;
    };

    explicit ChangingDesktop(System system) : m_system(system) {}

    // A JACK MIDI input ("client:port") appears, placed first among the inputs.
    void addJackPort(const std::string& name) {
        std::lock_guard lock(m_mutex);
        m_jackPorts.insert(m_jackPorts.begin(), name);
    }
    // It goes away: its open destination has gone.
    void removeJackPort(const std::string& name) {
        std::lock_guard lock(m_mutex);
        std::erase(m_jackPorts, name);
        for (const auto& opened : m_opened) {
            if (opened->target == name) opened->portGone = true;
        }
    }
    // An ALSA client starts with its port, announced as the sequencer does.
    void startAlsaClient(const AlsaPortInfo& port) {
        std::lock_guard lock(m_mutex);
        m_alsaPorts.push_back(port);
        m_announcements.push_back({Kind::ClientStart, port.client, 0});
        m_announcements.push_back({Kind::PortStart, port.client, port.port});
    }
    // The client's port goes, then (`clientToo`) the client itself.
    void endAlsaPort(int client, bool clientToo) {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_alsaPorts, [&](const AlsaPortInfo& port) { return port.client == client; });
        m_announcements.push_back({Kind::PortExit, client, 0});
        if (clientToo) m_announcements.push_back({Kind::ClientExit, client, 0});
    }
    // Another client's announcements, which change nothing for ours.
    void announce(AlsaAnnouncement announcement) {
        std::lock_guard lock(m_mutex);
        m_announcements.push_back(announcement);
    }

    std::vector<std::string> opened() {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> targets;
        for (const auto& opened : m_opened) targets.push_back(opened->target);
        return targets;
    }
    // What the n-th destination opened received (none before it opens), and whether it is
    // closed.
    Messages received(std::size_t n) {
        std::lock_guard lock(m_mutex);
        return n < m_opened.size() ? m_opened[n]->received : Messages{};
    }
    bool closed(std::size_t n) {
        std::lock_guard lock(m_mutex);
        return n < m_opened.size() && m_opened[n]->closed;
    }
    // How often the ports' system was asked whether a lost destination is back.
    int returnLooks() {
        std::lock_guard lock(m_mutex);
        return m_returnLooks;
    }

private:
    class Port final : public MidiBackend {
    public:
        Port(ChangingDesktop& desktop, std::shared_ptr<Opened> opened)
            : m_desktop(desktop), m_opened(std::move(opened)) {}
        ~Port() override {
            std::lock_guard lock(m_desktop.m_mutex);
            m_opened->closed = true;
        }
        void sendShortMessage(std::uint32_t packed) override {
            std::lock_guard lock(m_desktop.m_mutex);
            m_opened->received.push_back(packed);
        }
        std::string describe() const override { return m_opened->target; }
        bool isGone() const override {
            std::lock_guard lock(m_desktop.m_mutex);
            Opened& opened = *m_opened;
            if (!opened.loss) return opened.portGone;
            // Read as the real watch reads: what was announced since its open.
            const Announcements& all = m_desktop.m_announcements;
            for (; opened.announcementsRead < all.size(); ++opened.announcementsRead)
                opened.loss->announced(all[opened.announcementsRead]);
            return opened.loss->gone();
        }

    private:
        ChangingDesktop& m_desktop;
        std::shared_ptr<Opened> m_opened;
    };

    JackServerLook jackLook() {
        JackServerLook look{true, {}};
        for (const std::string& name : m_jackPorts) look.midiInputs.push_back({name, false, {}});
        return look;
    }
    AlsaSequencerLook alsaLook() { return sequencerWith(m_alsaPorts); }

    MidiOffer lookAtPorts() {
        std::lock_guard lock(m_mutex);
        return m_system == System::Jack ? jackOffer(jackLook()) : alsaOffer(alsaLook());
    }
    std::optional<MidiRoute> findReturned(const MidiRoute& lost) {
        std::lock_guard lock(m_mutex);
        ++m_returnLooks;
        return m_system == System::Jack ? jackReturned(jackLook(), lost)
                                        : alsaReturned(alsaLook(), lost);
    }
    std::unique_ptr<MidiBackend> openPort(const MidiRoute& route) {
        std::lock_guard lock(m_mutex);
        auto opened = std::make_shared<Opened>();
        opened->target = route.target;
        if (m_system == System::Jack) {
            if (std::find(m_jackPorts.begin(), m_jackPorts.end(), route.target) ==
                m_jackPorts.end())
                return nullptr;
        } else {
            const auto port = std::find_if(m_alsaPorts.begin(), m_alsaPorts.end(), [&](auto& p) {
                return std::to_string(p.client) + ":" + std::to_string(p.port) == route.target;
            });
            if (port == m_alsaPorts.end()) return nullptr;
            opened->loss.emplace(port->client, port->port);
            opened->announcementsRead = m_announcements.size();
        }
        m_opened.push_back(opened);
        return std::make_unique<Port>(*this, opened);
    }
    std::unique_ptr<MidiBackend> openSynth() {
        std::lock_guard lock(m_mutex);
        m_opened.push_back(std::make_shared<Opened>());
        m_opened.back()->target = kSoundFont;
        return std::make_unique<Port>(*this, m_opened.back());
    }

    MidiDestinations destinations() {
        return {
            {
                .name = m_system == System::Jack ? kJackDestinationName : kAlsaDestinationName,
                .look = [this] { return lookAtPorts(); },
                .open = [this](const MidiRoute& route) { return openPort(route); },
                .findReturned = [this](const MidiRoute& lost) { return findReturned(lost); },
            },
            {
                .name = "fluidsynth",
                .look = [] { return test::offerOf({kSoundFont}); },
                .open = [this](const MidiRoute&) { return openSynth(); },
            },
        };
    }

    const System m_system;
    std::mutex m_mutex;
    std::vector<std::string> m_jackPorts;
    std::vector<AlsaPortInfo> m_alsaPorts;
    Announcements m_announcements;
    std::vector<std::shared_ptr<Opened>> m_opened;
    int m_returnLooks = 0;

public:
    // Made last and so destroyed first: it looks at the desktop from its construction on.
    SystemMidiProvider provider{destinations()};
};

// The mapper opened on a desktop, told to begin as the program does once its window is drawn.
struct MapperOn {
    explicit MapperOn(ChangingDesktop& desktop) : winmm(desktop.provider) {
        opened = winmm.midiOutOpen(&handle, MIDI_MAPPER, 0, 0, CALLBACK_NULL);
        winmm.begin();
    }
    MMRESULT send(std::uint32_t message) { return winmm.midiOutShortMsg(handle, message); }
    Winmm winmm;
    HMIDIOUT handle = 0;
    MMRESULT opened;
};

// How a desktop's port goes and comes back.
struct PortStory {
    ChangingDesktop::System system;
    std::function<void(ChangingDesktop&)> start;
    std::function<void(ChangingDesktop&)> end;
    std::function<void(ChangingDesktop&)> comeBack;
    std::string first;  // the target opened at start
    std::string back;   // the target it comes back as
};

}  // namespace

Q_DECLARE_METATYPE(PortStory)
Q_DECLARE_METATYPE(JackServerLook)
Q_DECLARE_METATYPE(AlsaSequencerLook)
Q_DECLARE_METATYPE(Announcements)

class TestDestinationReturn : public QObject {
    Q_OBJECT

private slots:
    void jackPortFoundBack_data() {
        QTest::addColumn<JackServerLook>("look");
        QTest::addColumn<QString>("found");
        const JackPortInfo synth{"synth:midi_in", false, {}};
        const JackPortInfo daw{"daw:midi_in", false, {}};
        const JackPortInfo hardware{"system:midi_playback_1", true, {}};
        QTest::newRow("back, after another that would be chosen first")
            << JackServerLook{true, {hardware, daw, synth}} << "synth:midi_in";
        QTest::newRow("only another program's port") << JackServerLook{true, {daw}} << "";
        QTest::newRow("another port of the same program")
            << JackServerLook{true, {{"synth:midi_in_2", false, {}}}} << "";
        QTest::newRow("the server without MIDI inputs") << JackServerLook{true, {}} << "";
        QTest::newRow("no server") << JackServerLook{false, {}} << "";
        QTest::newRow("its name now on a through port")
            << JackServerLook{true, {{"synth:midi_in", false, {"Midi Through Port-0"}}}} << "";
    }

    void jackPortFoundBack() {
        QFETCH(JackServerLook, look);
        QFETCH(QString, found);
        const std::optional<MidiRoute> back = jackReturned(look, {"jack", "synth:midi_in", {}, {}});
        QCOMPARE(back ? QString::fromStdString(back->target) : QString(), found);
    }

    void alsaPortFoundBack_data() {
        QTest::addColumn<AlsaSequencerLook>("look");
        QTest::addColumn<QString>("found");
        QTest::newRow("back under a new client number")
            << sequencerWith({kAlsaThrough, alsaSynth(129)}) << "129:0";
        QTest::newRow("back, after another synth that would be chosen first")
            << sequencerWith({alsaSynth(24, "OPL3 FM synth"), alsaSynth(131)}) << "131:0";
        QTest::newRow("another synth at its old number")
            << sequencerWith({alsaSynth(128, "TiMidity")}) << "";
        QTest::newRow("only the through port") << sequencerWith({kAlsaThrough}) << "";
        QTest::newRow("its names on a port we cannot subscribe to")
            << sequencerWith(
                   {{129, 0, "FLUID Synth", "Synth input port", kAlsaTypeSynth, kAlsaCapWrite}})
            << "";
        QTest::newRow("no sequencer") << AlsaSequencerLook{} << "";
    }

    void alsaPortFoundBack() {
        QFETCH(AlsaSequencerLook, look);
        QFETCH(QString, found);
        const std::optional<MidiRoute> back = alsaReturned(look, lostAlsaSynth());
        QCOMPARE(back ? QString::fromStdString(back->target) : QString(), found);
    }

    // The route the ALSA look offers carries the names the port is found back by.
    void alsaRouteCarriesItsNames() {
        const MidiOffer offer = alsaOffer(sequencerWith({kAlsaThrough, alsaSynth(128)}));
        QCOMPARE(offer.routes.size(), std::size_t(1));
        QCOMPARE(offer.routes[0].target, std::string("128:0"));
        QCOMPARE(offer.routes[0].lastingName(), std::string("FLUID Synth:Synth input port"));
    }

    // The port we send to is at 128:0; the sequencer announces what it announces.
    void alsaAnnouncementsTellTheLoss_data() {
        QTest::addColumn<Announcements>("announcements");
        QTest::addColumn<bool>("gone");
        QTest::newRow("our port ends") << Announcements{{Kind::PortExit, 128, 0}} << true;
        QTest::newRow("our client ends") << Announcements{{Kind::ClientExit, 128, 0}} << true;
        QTest::newRow("a USB synth unplugged: its port, then its client")
            << Announcements{{Kind::PortExit, 128, 0}, {Kind::ClientExit, 128, 0}} << true;
        QTest::newRow("another port of our client ends")
            << Announcements{{Kind::PortExit, 128, 1}} << false;
        QTest::newRow("another client ends, with its port 0")
            << Announcements{{Kind::PortExit, 129, 0}, {Kind::ClientExit, 129, 0}} << false;
        QTest::newRow("our port changes its name or subscribers")
            << Announcements{{Kind::PortChange, 128, 0}, {Kind::ClientChange, 128, 0}} << false;
        QTest::newRow("gone, then a new port at the same address")
            << Announcements{{Kind::ClientExit, 128, 0},
                             {Kind::ClientStart, 128, 0},
                             {Kind::PortStart, 128, 0}}
            << true;
        QTest::newRow("nothing announced") << Announcements{} << false;
    }

    void alsaAnnouncementsTellTheLoss() {
        QFETCH(Announcements, announcements);
        QFETCH(bool, gone);
        AlsaPortLoss loss(128, 0);
        for (const AlsaAnnouncement& announcement : announcements) loss.announced(announcement);
        QCOMPARE(loss.gone(), gone);
    }

    // Announcements dropped by the sequencer: the port itself is asked about.
    void missedAnnouncementsAskThePort() {
        AlsaPortLoss stillThere(128, 0);
        stillThere.missedAnnouncements(true);
        QVERIFY(!stillThere.gone());
        AlsaPortLoss ended(128, 0);
        ended.missedAnnouncements(false);
        QVERIFY(ended.gone());
    }

    void theLostDestinationIsTakenBack_data() {
        using System = ChangingDesktop::System;
        QTest::addColumn<PortStory>("story");
        QTest::newRow("JACK: the synth's client stops and starts again")
            << PortStory{System::Jack,
                         [](ChangingDesktop& d) { d.addJackPort("synth:midi_in"); },
                         [](ChangingDesktop& d) { d.removeJackPort("synth:midi_in"); },
                         [](ChangingDesktop& d) { d.addJackPort("synth:midi_in"); },
                         "synth:midi_in",
                         "synth:midi_in"};
        QTest::newRow("ALSA: a software synth closed and started again (new client number)")
            << PortStory{System::Alsa,
                         [](ChangingDesktop& d) { d.startAlsaClient(alsaSynth(128)); },
                         [](ChangingDesktop& d) { d.endAlsaPort(128, true); },
                         [](ChangingDesktop& d) { d.startAlsaClient(alsaSynth(129)); },
                         "128:0",
                         "129:0"};
        QTest::newRow("ALSA: only the port ends, and comes back at the same address")
            << PortStory{System::Alsa,
                         [](ChangingDesktop& d) { d.startAlsaClient(alsaSynth(20, "USB MIDI")); },
                         [](ChangingDesktop& d) { d.endAlsaPort(20, false); },
                         [](ChangingDesktop& d) { d.startAlsaClient(alsaSynth(20, "USB MIDI")); },
                         "20:0",
                         "20:0"};
    }

    // The destination goes while a note sounds; the built-in synthesizer takes over with the
    // chosen instrument and plays a note of its own. The lost one comes back: within about a
    // second the mapper ends the note on the synthesizer, lets it go, and sends the one that is
    // back the instrument before anything else. The releases of the keys held across the moves
    // send nothing; what is played next goes to the one that is back.
    void theLostDestinationIsTakenBack() {
        QFETCH(PortStory, story);
        ChangingDesktop desktop(story.system);
        story.start(desktop);
        MapperOn mapper(desktop);
        QCOMPARE(mapper.opened, MMSYSERR_NOERROR);
        QCOMPARE(mapper.send(kProgram5), MMSYSERR_NOERROR);
        QCOMPARE(mapper.send(test::on(60)), MMSYSERR_NOERROR);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.received(0), (Messages{kProgram5, test::on(60)}), 10000);
        QCOMPARE(desktop.opened(), std::vector<std::string>{story.first});

        story.end(desktop);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.opened().size(), std::size_t(2), 10000);
        QCOMPARE(desktop.opened()[1], std::string(kSoundFont));
        QVERIFY(desktop.closed(0));
        QCOMPARE(mapper.send(test::on(62)), MMSYSERR_NOERROR);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.received(1), (Messages{kProgram5, test::on(62)}), 10000);

        story.comeBack(desktop);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.opened().size(), std::size_t(3), 5000);
        QCOMPARE(desktop.opened()[2], story.back);
        QVERIFY(desktop.closed(1));
        QCOMPARE(desktop.received(1), (Messages{kProgram5, test::on(62), test::off(62)}));
        QCOMPARE(mapper.send(test::off(62)), MMSYSERR_NOERROR);
        QCOMPARE(mapper.send(test::off(60)), MMSYSERR_NOERROR);
        QCOMPARE(mapper.send(test::on(64)), MMSYSERR_NOERROR);
        QCOMPARE(mapper.winmm.midiOutClose(mapper.handle), MMSYSERR_NOERROR);
        QCOMPARE(desktop.received(0), (Messages{kProgram5, test::on(60)}));
        QCOMPARE(desktop.received(2), (Messages{kProgram5, test::on(64), test::off(64)}));
        QCOMPARE(desktop.opened().size(), std::size_t(3));
    }

    void aPortThatWasNeverTheDestinationDoesNotTakeOver_data() {
        QTest::addColumn<bool>("afterALoss");
        QTest::newRow("while the first plays") << false;
        QTest::newRow("while the built-in synthesizer stands in") << true;
    }

    // A program started later offers a MIDI input that comes first among the inputs: it
    // takes nothing away, neither from the destination in use nor from the synthesizer that
    // stands in for the lost one, which is still taken back when it returns.
    void aPortThatWasNeverTheDestinationDoesNotTakeOver() {
        QFETCH(bool, afterALoss);
        ChangingDesktop desktop(ChangingDesktop::System::Jack);
        desktop.addJackPort("synth:midi_in");
        MapperOn mapper(desktop);
        QCOMPARE(mapper.send(test::on(60)), MMSYSERR_NOERROR);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.received(0), Messages{test::on(60)}, 10000);
        if (afterALoss) {
            desktop.removeJackPort("synth:midi_in");
            QTRY_COMPARE_WITH_TIMEOUT(desktop.opened().size(), std::size_t(2), 10000);
        }
        const std::vector<std::string> before = desktop.opened();
        const int looks = desktop.returnLooks();
        desktop.addJackPort("daw:midi_in");
        if (afterALoss) {
            // The mapper has asked twice since whether the lost one is back.
            QTRY_VERIFY_WITH_TIMEOUT(desktop.returnLooks() >= looks + 2, 10000);
        } else {
            // With its destination there, the mapper does not look at the system at all.
            QVERIFY(!QTest::qWaitFor([&] { return desktop.opened() != before; }, 2500));
            QCOMPARE(desktop.returnLooks(), looks);
        }
        QCOMPARE(mapper.send(test::off(60)), MMSYSERR_NOERROR);
        QCOMPARE(mapper.send(test::on(62)), MMSYSERR_NOERROR);
        QVERIFY(mapper.winmm.flush(test::kFlushLimit));
        QCOMPARE(desktop.opened(), before);
        QCOMPARE(desktop.received(before.size() - 1).back(), test::on(62));
        if (afterALoss) {
            desktop.addJackPort("synth:midi_in");
            QTRY_COMPARE_WITH_TIMEOUT(desktop.opened().size(), std::size_t(3), 5000);
            QCOMPARE(desktop.opened()[2], std::string("synth:midi_in"));
        }
        QCOMPARE(mapper.winmm.midiOutClose(mapper.handle), MMSYSERR_NOERROR);
    }
};

QTEST_MAIN(TestDestinationReturn)
#include "test_destination_return.moc"
