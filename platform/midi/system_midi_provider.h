#pragma once

#include <atomic>
#include <future>
#include <memory>

#include "platform/midi/midi_backend.h"
#include "platform/midi/midi_destination.h"
#include "platform/midi/midi_route_plan.h"

namespace tonkelin {

// The system's MIDI mapper. It looks at what the system offers from its construction on, on a
// thread of its own, and sends to the first route of the plan that opens: a synthesiser or
// MIDI port of the ALSA sequencer, else a MIDI input of a running JACK server, else the
// embedded synthesiser, else nothing. When that destination has gone and the mapper asks
// again, it looks afresh, on the asking thread. Nothing of this reaches the user.
class SystemMidiProvider final : public MidiBackendProvider {
public:
    // The real system's destinations (systemMidiDestinations).
    SystemMidiProvider();
    // Destinations of the caller's choosing, best first, for tests. Each is prepared here,
    // on this thread, before the first look begins.
    explicit SystemMidiProvider(MidiDestinations destinations);
    ~SystemMidiProvider() override;

    // Both wait for the first look at the system, which gives up on what does not answer
    // within about a second; a later open looks again, as long.
    unsigned deviceCount() override;
    std::unique_ptr<MidiBackend> openMapper() override;

private:
    MidiSystem firstLook() const;

    const MidiDestinations m_destinations;
    std::shared_future<MidiSystem> m_firstLook;
    std::atomic<bool> m_opened{false};
};

}  // namespace tonkelin
