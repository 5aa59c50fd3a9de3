#pragma once

#include "platform/midi/midi_destination.h"

namespace tonkelin {

// MIDI inputs of a running JACK server (jackOffer). The look's client carries the port opened
// next, or is closed once another destination is chosen.
MidiDestination jackDestination();

}  // namespace tonkelin
