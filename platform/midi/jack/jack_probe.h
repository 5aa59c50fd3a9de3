#pragma once

#include "platform/midi/midi_discovery.h"

namespace tonkelin {

// Fills in whether a JACK server runs and its MIDI input ports. Never starts a server.
void probeJack(MidiDiscovery& discovery);

}  // namespace tonkelin
