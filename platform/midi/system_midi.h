#pragma once

#include "platform/midi/midi_destination.h"
#include "platform/midi/midi_route_plan.h"

namespace tonkelin {

// This system's MIDI destinations, best first, as the list in system_midi_destinations.cpp
// orders them; none where the system's own mapper serves the program. Their libraries are not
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

// Every destination's look, one after another, in the destinations' order (side by side they
// were measured to take as long: the JACK look takes nearly all of the time).
MidiSystem lookAtMidiSystem(const MidiDestinations& destinations,
                            MidiLookDepth depth = MidiLookDepth::Full);

}  // namespace tonkelin
