#pragma once

namespace tonkelin {

// An announcement of the ALSA sequencer's system port (System:Announce), which every client
// may subscribe to: a client or a port of the sequencer started, changed or ended.
struct AlsaAnnouncement {
    enum class Kind { ClientStart, ClientExit, ClientChange, PortStart, PortExit, PortChange };
    Kind kind;
    int client = 0;
    int port = 0;  // for the port announcements
};

// Whether the sequencer port the mapper sends to has gone, by the sequencer's announcements:
// the exit of that port, or of its client (a USB synth unplugged, a software synth closed).
// Other clients and ports coming and going change nothing. Once gone it stays gone, even if a
// port starts again at the same address: the mapper looks for its destination again by name.
class AlsaPortLoss {
public:
    AlsaPortLoss(int client, int port) : m_client(client), m_port(port) {}

    void announced(const AlsaAnnouncement& announcement);
    // Some announcements never came (the sequencer dropped them when our queue was full):
    // what the sequencer says of the port now decides.
    void missedAnnouncements(bool portStillThere);

    bool gone() const { return m_gone; }

private:
    int m_client;
    int m_port;
    bool m_gone = false;
};

}  // namespace tonkelin
