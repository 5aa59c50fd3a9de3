#pragma once

#include <future>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/midi/midi_backend.h"
#include "platform/midi/midi_destination.h"
#include "platform/midi/midi_route_plan.h"
#include "platform/midi/play_presence_signal.h"

namespace tonkelin {

// The system's MIDI mapper. It sends to the first route of the plan that opens: a synthesizer
// or MIDI port of the ALSA sequencer, else a MIDI input of a running JACK server, else the
// built-in synthesizer, else nothing. Nothing of this reaches the user.
//
// Asking a JACK server takes a good many milliseconds of this process's time and the
// machine's, which the window's start needs more. So the look begun at construction, on a
// thread of its own, is the quick one (MidiLookDepth::Quick), and it gives the device count;
// every open looks at the whole system afresh, on the asking thread (the mapper's, which
// begins once the window is up).
class SystemMidiProvider final : public MidiBackendProvider {
public:
    // The real system's destinations (systemMidiDestinations).
    SystemMidiProvider();
    // Destinations of the caller's choosing, best first, for tests. Each is prepared here,
    // on this thread, before the first look begins.
    explicit SystemMidiProvider(MidiDestinations destinations);
    ~SystemMidiProvider() override;

    // The outputs the quick look found, which it waits for. Only when it found none is the
    // whole system looked at, and waited for, so that a JACK server alone counts too. A look
    // gives up on what does not answer within about a second.
    unsigned deviceCount() override;
    // The first route of the plan that opens. After a loss, the route opened first comes
    // before the plan, should it be back already: a destination that was never in use does
    // not take its place.
    std::unique_ptr<MidiBackend> openBackend() override;
    // The route opened first, looked for at its own destination only, once it is back under
    // the same lasting name (MidiRoute::lastingName).
    std::unique_ptr<MidiBackend> openReturned(const std::function<void()>& makeRoom) override;

    // The destination opened follows it.
    PlayPresence* playPresence() override { return m_presence.get(); }

private:
    const MidiDestination* destinationNamed(std::string_view name) const;
    void opened(const MidiRoute& route);

    const MidiDestinations m_destinations;
    const std::shared_ptr<PlayPresenceSignal> m_presence = std::make_shared<PlayPresenceSignal>();
    std::shared_future<MidiSystem> m_quickLook;
    std::mutex m_countMutex;
    std::optional<unsigned> m_count;
    // The mapper's side (its thread): the route opened first, and whether it is the one open.
    std::optional<MidiRoute> m_first;
    bool m_onFirst = false;
};

}  // namespace tonkelin
