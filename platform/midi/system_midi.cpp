#include "platform/midi/system_midi.h"

namespace tonkelin {

MidiSystem lookAtMidiSystem(const MidiDestinations& destinations, MidiLookDepth depth) {
    MidiSystem system;
    for (const MidiDestination& destination : destinations) {
        if (depth == MidiLookDepth::Quick && destination.server != MidiServer::None) continue;
        system.looks.push_back({destination.name, destination.server, destination.look()});
    }
    return system;
}

}  // namespace tonkelin
