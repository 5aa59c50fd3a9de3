#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>

#include "platform/midi/midi_backend.h"
#include "platform/midi/midi_route_plan.h"

namespace tonkelin {

// The system's MIDI mapper. It looks at what the system offers from its construction on, on a
// thread of its own, and sends to the first destination that opens: a synthesiser or MIDI
// port of the ALSA sequencer, else a MIDI input of a running JACK server, else the embedded
// synthesiser, else nothing. When that destination has gone and the mapper asks again, it
// looks afresh, on the asking thread. Nothing of this reaches the user.
class SystemMidiProvider final : public MidiBackendProvider {
public:
    using Probe = std::function<MidiDiscovery()>;
    using Opener = std::function<std::unique_ptr<MidiBackend>(const MidiRoute&)>;

    // The real system.
    SystemMidiProvider();
    // A system of the caller's making, for tests.
    SystemMidiProvider(Probe probe, Opener open);
    ~SystemMidiProvider() override;

    // Both wait for the first look at the system, which gives up on what does not answer
    // within about a second; a later open looks again, as long.
    unsigned deviceCount() override;
    std::unique_ptr<MidiBackend> openMapper() override;

private:
    MidiDiscovery discovery() const;

    Probe m_probe;
    Opener m_open;
    std::shared_future<MidiDiscovery> m_discovery;
    std::atomic<bool> m_opened{false};
};

}  // namespace tonkelin
