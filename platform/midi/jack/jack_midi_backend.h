#pragma once

#include <memory>
#include <string>

#include "platform/midi/midi_backend.h"

namespace tonkelin {

// A MIDI input port of a running JACK server: our client "Tonkelin" with its output port
// "Tonkelin" connected to the destination. Messages queue for the next process cycle; when
// the queue is full or the server has gone away they are dropped, so sending never waits.
// It is gone for good when its server shuts down or the destination's port goes away.
// Opening and closing wait for the server at most about a second; a server that does not
// answer by then is given up, and its client is left behind.
class JackMidiBackend final : public MidiBackend {
public:
    // Null when no server runs (none is started), the server does not answer, or the
    // destination cannot be connected.
    static std::unique_ptr<JackMidiBackend> open(const std::string& destination);
    ~JackMidiBackend() override;
    JackMidiBackend(const JackMidiBackend&) = delete;
    JackMidiBackend& operator=(const JackMidiBackend&) = delete;

    void sendShortMessage(std::uint32_t packed) override;
    std::string describe() const override;
    bool isGone() const override;

    // The JACK client and all that its process cycle reads.
    struct Client;

private:
    explicit JackMidiBackend(std::shared_ptr<Client> client);

    std::shared_ptr<Client> m_client;
};

}  // namespace tonkelin
