#pragma once

#include <string>
#include <vector>

#include "platform/midi/midi_destination.h"

namespace tonkelin {

// What the system offers for MIDI output at the moment the mapper looks: each destination's
// offer, in the route plan's order.
struct MidiSystem {
    struct Look {
        std::string destination;
        // The server that destination's look asks (MidiDestination::server).
        MidiServer server = MidiServer::None;
        MidiOffer offer;
    };
    std::vector<Look> looks;

    // Whether a look found the server running.
    bool running(MidiServer server) const;
};

// The routes to try, best first: each destination's routes in turn, in the order of the
// looks, with the ways that need a server that was not found running left out. Empty: silence.
std::vector<MidiRoute> planMidiRoutes(const MidiSystem& system);

// How many outputs the mapper could use: what every destination counts for.
unsigned usableOutputCount(const MidiSystem& system);

}  // namespace tonkelin
