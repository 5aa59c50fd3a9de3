// The mapper's destination going away and another taking its place: the new one plays the
// instrument last chosen, nothing goes to the one that has gone, and no note of the old one
// is replayed or ended on the new one. Without a loss every message goes out as sent.
#include <QTest>
#include <cstdint>
#include <vector>

#include "platform/midi/mapper_port.h"
#include "tests/support/test_app.h"

using namespace tonkelin;

using Messages = std::vector<std::uint32_t>;
Q_DECLARE_METATYPE(Messages)

namespace {

struct Destination {
    Messages received;
    bool gone = false;
    bool closed = false;
};

class FakeBackend final : public MidiBackend {
public:
    explicit FakeBackend(Destination& destination) : m_destination(destination) {}
    ~FakeBackend() override { m_destination.closed = true; }
    void sendShortMessage(std::uint32_t packed) override {
        m_destination.received.push_back(packed);
    }
    std::string describe() const override { return "fake"; }
    bool isGone() const override { return m_destination.gone; }

private:
    Destination& m_destination;
};

constexpr std::uint32_t program(int number, int channel = 0) {
    return 0xC0u + std::uint32_t(channel) + 256u * std::uint32_t(number);
}

// The stop's 128 note-offs, less one.
Messages allNotesOffBut(int note) {
    Messages offs = test::allNotesOff();
    offs.erase(offs.begin() + note);
    return offs;
}

Messages joined(Messages a, const Messages& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

class TestMapperPort : public QObject {
    Q_OBJECT

private slots:
    void destinationTakesOver_data() {
        QTest::addColumn<Messages>("before");
        QTest::addColumn<bool>("goes");
        QTest::addColumn<Messages>("whileGone");
        QTest::addColumn<bool>("comesBack");
        QTest::addColumn<Messages>("after");
        QTest::addColumn<Messages>("atOld");
        // Everything the new destination gets, the close's note-offs included.
        QTest::addColumn<Messages>("atNew");

        const std::uint32_t softOff60 = 0x00003C90u;  // a note-on of velocity 0
        QTest::newRow("no loss: the stop's 128 note-offs go out as sent")
            << Messages{program(5), test::on(60), test::on(62)} << false << Messages{} << false
            << test::allNotesOff()
            << joined({program(5), test::on(60), test::on(62)}, test::allNotesOff()) << Messages{};
        QTest::newRow("no loss: the close ends the sounding notes, ascending")
            << Messages{test::on(64), test::on(60)} << false << Messages{} << false << Messages{}
            << Messages{test::on(64), test::on(60), test::off(60), test::off(64)} << Messages{};
        QTest::newRow("the instrument chosen first, the notes not replayed")
            << Messages{program(5), test::on(60)} << true << Messages{} << true
            << Messages{test::on(64)} << Messages{program(5), test::on(60)}
            << Messages{program(5), test::on(64), test::off(64)};
        QTest::newRow("the last instrument of each channel, in channel order")
            << Messages{program(9, 3), program(5), program(6)} << true << Messages{} << true
            << Messages{} << Messages{program(9, 3), program(5), program(6)}
            << Messages{program(6), program(9, 3)};
        QTest::newRow("no instrument chosen: nothing before the first message")
            << Messages{test::on(60)} << true << Messages{} << true << Messages{test::on(62)}
            << Messages{test::on(60)} << Messages{test::on(62), test::off(62)};
        QTest::newRow("an old note's release dropped once; a second one goes out")
            << Messages{test::on(60)} << true << Messages{} << true
            << Messages{test::off(60), test::off(60)} << Messages{test::on(60)}
            << Messages{test::off(60)};
        QTest::newRow("a velocity-0 note-on releases like a note-off")
            << Messages{test::on(60)} << true << Messages{} << true << Messages{softOff60}
            << Messages{test::on(60)} << Messages{};
        QTest::newRow("an old note played again ends on the new destination")
            << Messages{test::on(60)} << true << Messages{} << true
            << Messages{test::on(60), test::off(60)} << Messages{test::on(60)}
            << Messages{test::on(60), test::off(60)};
        QTest::newRow("nothing while gone; the release then counts, the instrument too")
            << Messages{program(1), test::on(60)} << true
            << Messages{test::on(62), program(7), test::off(60)} << true
            << Messages{test::off(60), test::on(62)} << Messages{program(1), test::on(60)}
            << Messages{program(7), test::off(60), test::on(62), test::off(62)};
        QTest::newRow("the stop after a loss: the old note's note-off dropped, 127 go out")
            << Messages{test::on(60)} << true << Messages{} << true << test::allNotesOff()
            << Messages{test::on(60)} << allNotesOffBut(60);
        QTest::newRow("nothing comes back: the close sends nothing into the void")
            << Messages{test::on(60), test::on(62)} << true << Messages{test::off(62)} << false
            << Messages{test::on(64)} << Messages{test::on(60), test::on(62)} << Messages{};
    }

    void destinationTakesOver() {
        QFETCH(Messages, before);
        QFETCH(bool, goes);
        QFETCH(Messages, whileGone);
        QFETCH(bool, comesBack);
        QFETCH(Messages, after);
        QFETCH(Messages, atOld);
        QFETCH(Messages, atNew);

        Destination old;
        Destination next;
        {
            MapperPort port(std::make_unique<FakeBackend>(old));
            for (std::uint32_t packed : before) port.send(packed);
            QVERIFY(!port.lost());
            if (goes) {
                old.gone = true;
                for (std::uint32_t packed : whileGone) port.send(packed);
                QVERIFY(port.lost());
                // Let go as soon as it is seen gone.
                QVERIFY(old.closed);
                if (comesBack) {
                    port.takeOver(std::make_unique<FakeBackend>(next));
                    QVERIFY(!port.lost());
                }
            }
            for (std::uint32_t packed : after) port.send(packed);
        }
        QCOMPARE(old.received, atOld);
        QCOMPARE(next.received, atNew);
        QVERIFY(old.closed);
        QCOMPARE(next.closed, comesBack);
    }

    void leavingForTheOneThatIsBack_data() {
        QTest::addColumn<Messages>("before");
        QTest::addColumn<bool>("standInGone");
        QTest::addColumn<Messages>("after");
        QTest::addColumn<Messages>("atStandIn");
        QTest::addColumn<Messages>("atBack");
        QTest::newRow("the stand-in's notes ended, ascending; their releases then dropped")
            << Messages{program(5), test::on(64), test::on(60)} << false
            << Messages{test::off(60), test::off(64), test::on(62)}
            << Messages{program(5), test::on(64), test::on(60), test::off(60), test::off(64)}
            << Messages{program(5), test::on(62), test::off(62)};
        QTest::newRow("a stand-in that has gone meanwhile is sent nothing more")
            << Messages{program(5), test::on(60)} << true << Messages{test::off(60)}
            << Messages{program(5), test::on(60)} << Messages{program(5)};
    }

    // The destination lost before is back while another stands in for it: the stand-in is
    // left as a close leaves it, and the one that is back plays the instrument chosen, with no
    // note of the stand-in's replayed or ended there.
    void leavingForTheOneThatIsBack() {
        QFETCH(Messages, before);
        QFETCH(bool, standInGone);
        QFETCH(Messages, after);
        QFETCH(Messages, atStandIn);
        QFETCH(Messages, atBack);
        Destination standIn;
        Destination back;
        {
            MapperPort port(std::make_unique<FakeBackend>(standIn));
            for (std::uint32_t packed : before) port.send(packed);
            standIn.gone = standInGone;
            port.leave();
            QVERIFY(standIn.closed);
            QVERIFY(port.lost());
            port.takeOver(std::make_unique<FakeBackend>(back));
            QVERIFY(!port.lost());
            for (std::uint32_t packed : after) port.send(packed);
        }
        QCOMPARE(standIn.received, atStandIn);
        QCOMPARE(back.received, atBack);
    }

    // A port that never had a destination is not a lost one: nothing is looked for again.
    void noDestinationIsNoLoss() {
        MapperPort port(nullptr);
        port.send(test::on(60));
        QVERIFY(!port.lost());
    }
};

QTEST_APPLESS_MAIN(TestMapperPort)
#include "test_mapper_port.moc"
