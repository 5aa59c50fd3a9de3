#pragma once

#include <memory>

#include "platform/midi/midi_backend.h"
#include "platform/midi/midi_route_plan.h"

namespace tonkelin {

// Sets up the system's MIDI libraries for this program. It may change the environment, so it
// runs before any other thread looks at the system.
void prepareSystemMidi();

// What this system offers for MIDI output right now. Starts no server and changes nothing.
MidiDiscovery probeSystemMidi();

// Opens one destination of the plan; null when it cannot be opened (any more).
std::unique_ptr<MidiBackend> openMidiRoute(const MidiRoute& route);

}  // namespace tonkelin
