/*
 * Compares each announcement with the watched address and sets a flag that nothing here clears:
 * for 128:0, the exit of client 128 counts, that of port 128:1 does not.
 */
#include "platform/midi/alsa/alsa_port_loss.h"

namespace tonkelin {

void AlsaPortLoss::announced(const AlsaAnnouncement& announcement) {
    using Kind = AlsaAnnouncement::Kind;
    if (announcement.client != m_client) return;
    if (announcement.kind == Kind::ClientExit) m_gone = true;
    if (announcement.kind == Kind::PortExit && announcement.port == m_port) m_gone = true;
}

void AlsaPortLoss::missedAnnouncements(bool portStillThere) {
    if (!portStillThere) m_gone = true;
}

}  // namespace tonkelin
