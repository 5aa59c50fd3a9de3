/*
 * Opens a sequencer client subscribed to the system announcements and turns what it reads into a
 * yes or no about one port. After open() succeeds, portGone() is meant to be polled: it reads on
 * until the queue is empty, the port has gone or reading fails, and m_loss keeps the answer
 * between calls. When the queue has overflowed, the sequencer is asked about the port directly, as
 * dropped events cannot be read again.
 */
#include "platform/midi/alsa/alsa_announcement_watch.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <optional>

#include "platform/log.h"
#include "platform/midi/midi_destination.h"

namespace tonkelin {

namespace {

// The address fields are part of a union in the event, so they mean something only for the types
// listed here; other events give nullopt and the caller passes over them.
std::optional<AlsaAnnouncement> announcementOf(const snd_seq_event_t& event) {
    using Kind = AlsaAnnouncement::Kind;
    const int client = event.data.addr.client;
    const int port = event.data.addr.port;
    switch (event.type) {
        case SND_SEQ_EVENT_CLIENT_START:
            return AlsaAnnouncement{Kind::ClientStart, client, 0};
        case SND_SEQ_EVENT_CLIENT_EXIT:
            return AlsaAnnouncement{Kind::ClientExit, client, 0};
        case SND_SEQ_EVENT_CLIENT_CHANGE:
            return AlsaAnnouncement{Kind::ClientChange, client, 0};
        case SND_SEQ_EVENT_PORT_START:
            return AlsaAnnouncement{Kind::PortStart, client, port};
        case SND_SEQ_EVENT_PORT_EXIT:
            return AlsaAnnouncement{Kind::PortExit, client, port};
        case SND_SEQ_EVENT_PORT_CHANGE:
            return AlsaAnnouncement{Kind::PortChange, client, port};
        default:
            return std::nullopt;
    }
}

}  // namespace

std::unique_ptr<AlsaAnnouncementWatch> AlsaAnnouncementWatch::open(int client, int port) {
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) return nullptr;
    snd_seq_set_client_name(seq, kMidiClientName);
    // Hidden from patchbays and from other programs' lists of ports to send to.
    const int own = snd_seq_create_simple_port(
        seq, "announcements",
        SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
        SND_SEQ_PORT_TYPE_APPLICATION);
    // Without the subscription no announcement would arrive and the port would never be seen to
    // go, so a failure closes the client and gives null.
    if (own < 0 ||
        snd_seq_connect_from(seq, own, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0) {
        snd_seq_close(seq);
        return nullptr;
    }
    return std::unique_ptr<AlsaAnnouncementWatch>(new AlsaAnnouncementWatch(seq, client, port));
}

AlsaAnnouncementWatch::AlsaAnnouncementWatch(snd_seq_t* seq, int client, int port)
    : m_seq(seq), m_client(client), m_port(port), m_loss(client, port) {}

AlsaAnnouncementWatch::~AlsaAnnouncementWatch() {
    snd_seq_close(m_seq);
}

bool AlsaAnnouncementWatch::portGone() {
    // Stops at the first loss, as that is final; events still queued then stay unread.
    while (!m_loss.gone()) {
        snd_seq_event_t* event = nullptr;
        const int read = snd_seq_event_input(m_seq, &event);
        if (read == -EAGAIN) break;
        if (read == -ENOSPC) {
            // The sequencer dropped announcements while we did not read: ask it.
            snd_seq_port_info_t* info = nullptr;
            snd_seq_port_info_alloca(&info);
            // Any error from this query counts as the port being gone. If the port is there,
            // reading goes on, since more events may be waiting behind the overflow.
            m_loss.missedAnnouncements(snd_seq_get_any_port_info(m_seq, m_client, m_port, info) >=
                                       0);
            continue;
        }
        if (read < 0) {
            qCDebug(lcTonkelin) << "ALSA announcements cannot be read:" << snd_strerror(read);
            break;
        }
        if (event == nullptr) continue;
        if (std::optional<AlsaAnnouncement> announcement = announcementOf(*event))
            m_loss.announced(*announcement);
    }
    return m_loss.gone();
}

}  // namespace tonkelin
