#pragma once

#include "platform/midi/alsa/alsa_routes.h"

namespace tonkelin {

// Whether the ALSA sequencer is there, and every port of its clients. The ALSA library's own
// messages go to the developers' log (prepareAlsaLibrary).
AlsaSequencerLook lookAtAlsaSequencer();

}  // namespace tonkelin
