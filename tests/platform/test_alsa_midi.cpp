// The mapper against the real ALSA sequencer, with a synth port of the test's own.
#include <alsa/asoundlib.h>

#include <poll.h>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <algorithm>

#include "midi/midi_output.h"
#include "platform/midi/alsa/alsa_midi_backend.h"
#include "platform/midi/alsa/alsa_routes.h"
#include "platform/midi/alsa/alsa_sequencer_look.h"

using namespace tonkelin;

class TestAlsaMidi : public QObject {
    Q_OBJECT

    snd_seq_t* m_seq = nullptr;
    int m_port = -1;
    QString m_address;

    // What reached our synth port, as lowercase hex bytes ("90 3c 7f").
    QStringList receive(int count, int timeoutMs = 2000) {
        QStringList messages;
        snd_midi_event_t* decoder = nullptr;
        if (snd_midi_event_new(16, &decoder) < 0) return messages;
        snd_midi_event_no_status(decoder, 1);  // every message with its own status byte
        QElapsedTimer clock;
        clock.start();
        while (messages.size() < count && clock.elapsed() < timeoutMs) {
            pollfd fds[4];
            const int n = snd_seq_poll_descriptors(m_seq, fds, 4, POLLIN);
            poll(fds, n, 50);
            snd_seq_event_t* event = nullptr;
            while (snd_seq_event_input(m_seq, &event) >= 0 && event != nullptr) {
                if (event->type == SND_SEQ_EVENT_PORT_SUBSCRIBED ||
                    event->type == SND_SEQ_EVENT_PORT_UNSUBSCRIBED) {
                    continue;
                }
                unsigned char bytes[8];
                const long size = snd_midi_event_decode(decoder, bytes, sizeof bytes, event);
                QStringList hex;
                for (long i = 0; i < size; ++i) {
                    hex << QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0'));
                }
                if (!hex.isEmpty()) messages << hex.join(' ');
            }
        }
        snd_midi_event_free(decoder);
        return messages;
    }

private slots:
    void initTestCase() {
        if (!QFileInfo::exists("/dev/snd/seq")) {
            QSKIP("this machine has no ALSA sequencer (/dev/snd/seq)");
        }
        QVERIFY(snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) >= 0);
        snd_seq_set_client_name(m_seq, "Tonkelin Test Synth");
        m_port = snd_seq_create_simple_port(
            m_seq, "Synth input", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_MIDI_GM |
                SND_SEQ_PORT_TYPE_SYNTHESIZER | SND_SEQ_PORT_TYPE_APPLICATION);
        QVERIFY(m_port >= 0);
        m_address = QStringLiteral("%1:%2").arg(snd_seq_client_id(m_seq)).arg(m_port);
    }

    void cleanupTestCase() {
        if (m_seq != nullptr) snd_seq_close(m_seq);
    }

    void lookSeesTheSynthPortAsADestination() {
        const AlsaSequencerLook look = lookAtAlsaSequencer();
        QCOMPARE(look.present, true);
        const auto ours =
            std::find_if(look.ports.begin(), look.ports.end(), [&](const AlsaPortInfo& p) {
                return QStringLiteral("%1:%2").arg(p.client).arg(p.port) == m_address;
            });
        QVERIFY(ours != look.ports.end());
        QCOMPARE(QString::fromStdString(ours->clientName), QStringLiteral("Tonkelin Test Synth"));
        QCOMPARE(QString::fromStdString(ours->portName), QStringLiteral("Synth input"));
        QVERIFY(isAlsaDestination(*ours, look.ownClient));
    }

    void messagesArriveInOrder() {
        std::unique_ptr<AlsaMidiBackend> backend = AlsaMidiBackend::open(m_address.toStdString());
        QVERIFY(backend);
        QVERIFY(QString::fromStdString(backend->describe()).endsWith(" " + m_address));
        backend->sendShortMessage(0x000000C0u);
        backend->sendShortMessage(packNoteOn(60));
        backend->sendShortMessage(packNoteOff(60));
        QCOMPARE(receive(3), (QStringList{"c0 00", "90 3c 7f", "80 3c 00"}));
        backend.reset();
    }

    void vanishedPortIsNotOpened() { QVERIFY(!AlsaMidiBackend::open("250:99")); }
};

QTEST_APPLESS_MAIN(TestAlsaMidi)
#include "test_alsa_midi.moc"
