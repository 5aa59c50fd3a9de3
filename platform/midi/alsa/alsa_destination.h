#pragma once

#include <memory>

#include "platform/midi/midi_destination.h"

namespace tonkelin {

// Synthesizers and MIDI ports of the ALSA sequencer (alsaOffer), opened through RtMidi.
std::unique_ptr<MidiDestination> makeAlsaDestination();

}  // namespace tonkelin
