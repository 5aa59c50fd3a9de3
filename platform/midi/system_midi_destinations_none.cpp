#include "platform/midi/system_midi.h"

namespace tonkelin {

// Elsewhere than Linux the system's own mapper serves the program, and this one stays silent.
MidiDestinations systemMidiDestinations() {
    return {};
}

}  // namespace tonkelin
