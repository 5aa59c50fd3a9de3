#pragma once

#include <memory>

#include "platform/midi/alsa/alsa_port_loss.h"

typedef struct _snd_seq snd_seq_t;

namespace tonkelin {

// A client of ours on the ALSA sequencer that only listens to its announcements
// (System:Announce), on a hidden port, and tells a port's loss from them. Reading never
// waits: it takes what has come since the last read.
class AlsaAnnouncementWatch {
public:
    // Null when the sequencer cannot be opened or refuses the subscription.
    static std::unique_ptr<AlsaAnnouncementWatch> open(int client, int port);
    ~AlsaAnnouncementWatch();
    AlsaAnnouncementWatch(const AlsaAnnouncementWatch&) = delete;
    AlsaAnnouncementWatch& operator=(const AlsaAnnouncementWatch&) = delete;

    // Reads the announcements that have come; true once the port has gone.
    bool portGone();

private:
    AlsaAnnouncementWatch(snd_seq_t* seq, int client, int port);

    snd_seq_t* m_seq;
    int m_client;
    int m_port;
    AlsaPortLoss m_loss;
};

}  // namespace tonkelin
