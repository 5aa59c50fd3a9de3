#include "platform/midi/system_midi.h"

namespace tonkelin {

// Elsewhere the system's own MIDI mapper serves the program; this stand-in stays silent.
void prepareSystemMidi() {}

MidiDiscovery probeSystemMidi() {
    return {};
}

std::unique_ptr<MidiBackend> openMidiRoute(const MidiRoute& /*route*/) {
    return nullptr;
}

}  // namespace tonkelin
