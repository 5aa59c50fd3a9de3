#pragma once

#include "platform/midi/midi_destination.h"
#include "platform/midi/midi_route_plan.h"

namespace tonkelin {

// This system's MIDI destinations, best first, as the route plan in platform/midi/CMakeLists.txt
// lists them; none where the system's own mapper serves the program. Their libraries are not
// set up yet (MidiDestination::prepare).
MidiDestinations systemMidiDestinations();

// How far a look at the system goes.
enum class MidiLookDepth {
    // What answers at once (the ALSA sequencer, SoundFonts on disk): a destination whose look
    // asks a server is left out, as though it were not there.
    Quick,
    // Every destination.
    Full,
};

// Every destination's look, side by side: they wait on different things (the ALSA sequencer,
// the JACK server, the disk). The offers come in the destinations' order.
MidiSystem lookAtMidiSystem(const MidiDestinations& destinations,
                            MidiLookDepth depth = MidiLookDepth::Full);

// What this system offers for MIDI output right now. Starts no server and changes nothing.
MidiSystem lookAtSystemMidi();

}  // namespace tonkelin
