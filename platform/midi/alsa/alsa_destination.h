#pragma once

#include "platform/midi/midi_destination.h"

namespace tonkelin {

// Synthesizers and MIDI ports of the ALSA sequencer (alsaOffer), opened through RtMidi.
MidiDestination alsaDestination();

}  // namespace tonkelin
