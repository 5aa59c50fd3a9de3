#pragma once

#include <memory>
#include <string>

#include "platform/midi/midi_backend.h"

class RtMidiOut;

namespace tonkelin {

class AlsaAnnouncementWatch;

// A port of the ALSA sequencer, reached through RtMidi: our client and output port, both
// named "Tonkelin", subscribed to the destination. It is gone for good when the sequencer
// announces the exit of that port or its client; a second client of ours, on a hidden port,
// listens to the announcements.
class AlsaMidiBackend final : public MidiBackend {
public:
    // `address` is the destination's "client:port". Null when the sequencer or the port is
    // not there, or the subscription fails.
    static std::unique_ptr<AlsaMidiBackend> open(const std::string& address);
    ~AlsaMidiBackend() override;

    void sendShortMessage(std::uint32_t packed) override;
    std::string describe() const override;
    bool isGone() const override;

private:
    AlsaMidiBackend(std::unique_ptr<RtMidiOut> out, std::string destination,
                    std::unique_ptr<AlsaAnnouncementWatch> watch);

    std::unique_ptr<RtMidiOut> m_out;
    std::string m_destination;
    // Null when the announcements cannot be listened to: the port is then never seen gone.
    std::unique_ptr<AlsaAnnouncementWatch> m_watch;
};

}  // namespace tonkelin
