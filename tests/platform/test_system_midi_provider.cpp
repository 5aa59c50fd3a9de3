// The mapper opens the first destination of its plan that opens, and nothing else.
#include <QTest>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/midi/system_midi_provider.h"
#include "platform/midi/winmm.h"
#include "tests/support/midi_offers.h"

using namespace tonkelin;
using tonkelin::test::offerOf;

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

// What each destination of a made-up system offers, in the plan's order.
using Offers = std::vector<std::pair<std::string, MidiOffer>>;

// A synth on ALSA, a monitor on JACK and a SoundFont: three destinations.
Offers everything() {
    return {{"alsa", offerOf({"128:0"})},
            {"jack", offerOf({"midi-monitor:input"})},
            {"fluidsynth", offerOf({"/sf/gm.sf2"})}};
}

}  // namespace

Q_DECLARE_METATYPE(Offers)

class TestSystemMidiProvider : public QObject {
    Q_OBJECT

private slots:
    void opensFirstThatOpens_data() {
        QTest::addColumn<Offers>("offers");
        QTest::addColumn<QStringList>("refusing");
        QTest::addColumn<QStringList>("tried");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<unsigned>("devices");

        QTest::newRow("the ALSA synth")
            << everything() << QStringList{} << QStringList{"128:0"} << "128:0" << 3u;
        QTest::newRow("ALSA port gone: the JACK port")
            << everything() << QStringList{"128:0"} << QStringList{"128:0", "midi-monitor:input"}
            << "midi-monitor:input" << 3u;
        QTest::newRow("both ports gone: the built-in synthesizer")
            << everything() << QStringList{"128:0", "midi-monitor:input"}
            << QStringList{"128:0", "midi-monitor:input", "/sf/gm.sf2"} << "/sf/gm.sf2" << 3u;
        QTest::newRow("nothing opens: silence")
            << everything() << QStringList{"128:0", "midi-monitor:input", "/sf/gm.sf2"}
            << QStringList{"128:0", "midi-monitor:input", "/sf/gm.sf2"} << "" << 3u;
        QTest::newRow("nothing there: nothing tried")
            << Offers{} << QStringList{} << QStringList{} << "" << 0u;
        QTest::newRow("destinations with nothing to offer: nothing tried")
            << Offers{{"alsa", MidiOffer{true, {}, 0}}, {"jack", MidiOffer{}}} << QStringList{}
            << QStringList{} << "" << 0u;
    }

    void opensFirstThatOpens() {
        QFETCH(Offers, offers);
        QFETCH(QStringList, refusing);
        QFETCH(QStringList, tried);
        QFETCH(QString, opened);
        QFETCH(unsigned, devices);

        // Filled in on the mapper's thread (the looks on threads of their own); read once its
        // close has returned.
        QStringList attempts;
        QStringList received;
        std::atomic<int> looks{0};
        MidiDestinations destinations;
        for (const auto& [name, offer] : offers) {
            destinations.push_back({
                .name = name,
                .look =
                    [&looks, offer = offer] {
                        ++looks;
                        return offer;
                    },
                .open = [&, name = name](const MidiRoute& route) -> std::unique_ptr<MidiBackend> {
                    if (route.destination != name) {
                        attempts << QString::fromStdString(name + " asked for " + route.target);
                        return nullptr;
                    }
                    const QString target = QString::fromStdString(route.target);
                    attempts << target;
                    if (refusing.contains(target)) return nullptr;
                    return std::make_unique<FakeBackend>(route.target, received);
                },
            });
        }
        SystemMidiProvider provider(std::move(destinations));
        Winmm winmm(provider);
        QCOMPARE(winmm.midiOutGetNumDevs(), devices);
        HMIDIOUT handle = 0;
        const MMRESULT result = winmm.midiOutOpen(&handle, MIDI_MAPPER, 0, 0, CALLBACK_NULL);
        winmm.begin();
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
        // The quick look gives the count (none of these asks a server, so it is all of them);
        // the open, or a count the quick look found nothing for, looks at everything again.
        QCOMPARE(looks.load(), 2 * int(offers.size()));
    }

    // The destination has gone and the mapper asks again: the system is looked at afresh,
    // and the plan of what is there now is followed.
    void aLaterOpenLooksAgain() {
        int looks = 0;
        QStringList attempts;
        QStringList received;
        SystemMidiProvider provider({{
            .name = "jack",
            .look =
                [&] {
                    return offerOf({QStringLiteral("synth-%1:input").arg(++looks).toStdString()});
                },
            .open = [&](const MidiRoute& route) -> std::unique_ptr<MidiBackend> {
                attempts << QString::fromStdString(route.target);
                return std::make_unique<FakeBackend>(route.target, received);
            },
        }});
        QCOMPARE(provider.deviceCount(), 1u);
        QCOMPARE(looks, 1);
        QVERIFY(provider.openBackend());
        QCOMPARE(looks, 2);
        QVERIFY(provider.openBackend());
        QCOMPARE(looks, 3);
        QCOMPARE(attempts, (QStringList{"synth-2:input", "synth-3:input"}));
    }

    // The count comes from the quick look, which leaves out a destination that asks a server;
    // that one is asked only when nothing else counts. The open looks at everything, and the
    // server's port, first in the plan, is opened.
    void theCountAsksAServerOnlyWhenNothingElseCounts_data() {
        QTest::addColumn<unsigned>("synthOutputs");
        QTest::addColumn<unsigned>("count");
        QTest::addColumn<int>("serverLooksForTheCount");
        QTest::newRow("a SoundFont: the server is not asked") << 1u << 1u << 0;
        QTest::newRow("nothing else: the server is asked") << 0u << 2u << 1;
    }

    void theCountAsksAServerOnlyWhenNothingElseCounts() {
        QFETCH(unsigned, synthOutputs);
        QFETCH(unsigned, count);
        QFETCH(int, serverLooksForTheCount);
        std::atomic<int> serverLooks{0};
        QStringList received;
        const auto open = [&](const MidiRoute& route) -> std::unique_ptr<MidiBackend> {
            return std::make_unique<FakeBackend>(route.target, received);
        };
        SystemMidiProvider provider({
            {
                .name = "jack",
                .server = MidiServer::Jack,
                .look =
                    [&] {
                        ++serverLooks;
                        return offerOf({"monitor:in", "other:in"});
                    },
                .open = open,
            },
            {
                .name = "fluidsynth",
                .look =
                    [synthOutputs] {
                        return synthOutputs ? offerOf({"/sf/gm.sf2"}) : MidiOffer{true, {}, 0};
                    },
                .open = open,
            },
        });
        QCOMPARE(provider.deviceCount(), count);
        QCOMPARE(provider.deviceCount(), count);
        QCOMPARE(serverLooks.load(), serverLooksForTheCount);
        std::unique_ptr<MidiBackend> backend = provider.openBackend();
        QVERIFY(backend);
        QCOMPARE(backend->describe(), "monitor:in");
        QCOMPARE(serverLooks.load(), serverLooksForTheCount + 1);
    }

    // The look at the system starts with the provider, not with the first question.
    void looksAtTheSystemFromTheStart() {
        std::atomic<bool> looked{false};
        SystemMidiProvider provider({{
            .name = "silent",
            .look =
                [&] {
                    looked = true;
                    return MidiOffer{};
                },
            .open = [](const MidiRoute&) -> std::unique_ptr<MidiBackend> { return nullptr; },
        }});
        QTRY_VERIFY_WITH_TIMEOUT(looked.load(), 10000);
        QCOMPARE(provider.deviceCount(), 0u);
    }

    // Each destination sets up its library on the constructing thread, and all of them have
    // done so before any looks.
    void everyDestinationIsPreparedBeforeAnyLook() {
        const std::thread::id constructing = std::this_thread::get_id();
        std::mutex mutex;
        QStringList events;
        const auto note = [&](const QString& event) {
            std::lock_guard lock(mutex);
            events << event;
        };
        MidiDestinations destinations;
        for (const char* name : {"first", "second"}) {
            destinations.push_back({
                .name = name,
                .prepare =
                    [&, name] {
                        note(QStringLiteral("prepare %1 on %2")
                                 .arg(name, std::this_thread::get_id() == constructing
                                                ? "this thread"
                                                : "another"));
                    },
                .look =
                    [&, name] {
                        note(QStringLiteral("look %1").arg(name));
                        return MidiOffer{};
                    },
                .open = [](const MidiRoute&) -> std::unique_ptr<MidiBackend> { return nullptr; },
            });
        }
        SystemMidiProvider provider(std::move(destinations));
        QCOMPARE(provider.deviceCount(), 0u);
        std::lock_guard lock(mutex);
        // The quick look, then, as it found nothing, the whole system for the count.
        QCOMPARE(events.size(), 6);
        QCOMPARE(events.mid(0, 2),
                 (QStringList{"prepare first on this thread", "prepare second on this thread"}));
        QVERIFY(events.mid(2).contains("look first"));
        QVERIFY(events.mid(2).contains("look second"));
    }

    // A look that finds a port to send to keeps its client open for the open that follows
    // (as JACK's does). Before the mapper tries another destination's route, that client is
    // closed, whether the route then opens or not; a route of its own tried first finds it
    // still open.
    void theLookClientIsClosedBeforeAnotherDestinationOpens_data() {
        QTest::addColumn<QStringList>("alsaPorts");
        QTest::addColumn<QStringList>("refusing");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<bool>("leftOpen");
        const QString kOwnClient = " with the look client open";
        QTest::newRow("the ALSA synth")
            << QStringList{"128:0"} << QStringList{} << QStringList{"128:0"} << false;
        QTest::newRow("ALSA refuses: the JACK port")
            << QStringList{"128:0"} << QStringList{"128:0"}
            << QStringList{"128:0", "midi-monitor:input"} << false;
        QTest::newRow("no ALSA port: the JACK port on the look's client")
            << QStringList{} << QStringList{} << QStringList{"midi-monitor:input" + kOwnClient}
            << true;
        QTest::newRow("no ALSA port, JACK refuses: the built-in synthesizer")
            << QStringList{} << QStringList{"midi-monitor:input"}
            << QStringList{"midi-monitor:input" + kOwnClient, "/sf/gm.sf2"} << false;
        QTest::newRow("nothing opens")
            << QStringList{"128:0"} << QStringList{"128:0", "midi-monitor:input", "/sf/gm.sf2"}
            << QStringList{"128:0", "midi-monitor:input", "/sf/gm.sf2"} << false;
    }
    void theLookClientIsClosedBeforeAnotherDestinationOpens() {
        QFETCH(QStringList, alsaPorts);
        QFETCH(QStringList, refusing);
        QFETCH(QStringList, found);
        QFETCH(bool, leftOpen);
        // Whether the client the JACK look left is open, and what each open found.
        bool lookClientOpen = false;
        QStringList opens;
        QStringList received;
        const auto open = [&](const MidiRoute& route) -> std::unique_ptr<MidiBackend> {
            const QString target = QString::fromStdString(route.target);
            opens << target + (lookClientOpen ? " with the look client open" : "");
            if (refusing.contains(target)) return nullptr;
            return std::make_unique<FakeBackend>(route.target, received);
        };
        std::vector<std::string> alsa;
        for (const QString& port : alsaPorts) alsa.push_back(port.toStdString());
        SystemMidiProvider provider({
            {.name = "alsa", .look = [alsa] { return offerOf(alsa); }, .open = open},
            {
                .name = "jack",
                .server = MidiServer::Jack,
                .look =
                    [&] {
                        lookClientOpen = true;
                        return offerOf({"midi-monitor:input"});
                    },
                .open = open,
                .closeLookClient = [&] { lookClientOpen = false; },
            },
            {.name = "fluidsynth", .look = [] { return offerOf({"/sf/gm.sf2"}); }, .open = open},
        });
        std::unique_ptr<MidiBackend> backend = provider.openBackend();
        QCOMPARE(opens, found);
        QCOMPARE(bool(backend), found.size() > refusing.size());
        // Nothing of the look is left open but for the JACK port it carries.
        QCOMPARE(lookClientOpen, leftOpen);
    }
};

QTEST_APPLESS_MAIN(TestSystemMidiProvider)
#include "test_system_midi_provider.moc"
