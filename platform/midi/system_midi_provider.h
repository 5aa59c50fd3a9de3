#pragma once

#include <functional>
#include <future>
#include <memory>

#include "platform/midi/midi_backend.h"
#include "platform/midi/midi_discovery.h"

namespace tonkelin {

// The system's MIDI mapper. It looks at what the system offers once, from its construction
// on and on a thread of its own, and sends to the first destination that opens: a
// synthesiser or MIDI port of the ALSA sequencer, else a MIDI input of a running JACK server,
// else the embedded synthesiser, else nothing. Nothing of this reaches the user.
class SystemMidiProvider final : public MidiBackendProvider {
public:
    using Probe = std::function<MidiDiscovery()>;
    using Opener = std::function<std::unique_ptr<MidiBackend>(const MidiRoute&)>;

    // The real system.
    SystemMidiProvider();
    // A system of the caller's making, for tests.
    SystemMidiProvider(Probe probe, Opener open);
    ~SystemMidiProvider() override;

    // Both wait for the look at the system, which gives up on what does not answer within
    // about a second.
    unsigned deviceCount() override;
    std::unique_ptr<MidiBackend> openMapper() override;

private:
    MidiDiscovery discovery() const;

    Opener m_open;
    std::shared_future<MidiDiscovery> m_discovery;
};

}  // namespace tonkelin
