#pragma once

#include "platform/midi/midi_route_plan.h"

namespace tonkelin {

// Fills in whether the ALSA sequencer is there and every port of its clients. The ALSA
// library's own messages go to the developers' log (prepareAlsaLibrary).
void probeAlsaSequencer(MidiDiscovery& discovery);

}  // namespace tonkelin
