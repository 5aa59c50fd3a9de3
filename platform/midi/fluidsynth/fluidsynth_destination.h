#pragma once

#include "platform/midi/midi_destination.h"

namespace tonkelin {

// The built-in synthesizer (fluidSynthOffer) on the system's General MIDI SoundFonts.
MidiDestination fluidSynthDestination();

}  // namespace tonkelin
