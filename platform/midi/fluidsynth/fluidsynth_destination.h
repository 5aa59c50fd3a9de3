#pragma once

#include <memory>

#include "platform/midi/midi_destination.h"

namespace tonkelin {

// The built-in synthesizer (fluidSynthOffer) on the system's General MIDI SoundFonts.
std::unique_ptr<MidiDestination> makeFluidSynthDestination();

}  // namespace tonkelin
