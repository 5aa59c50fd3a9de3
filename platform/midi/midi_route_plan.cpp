#include "platform/midi/midi_route_plan.h"

#include <algorithm>

namespace tonkelin {

bool MidiSystem::running(MidiServer server) const {
    return std::any_of(looks.begin(), looks.end(), [&](const Look& look) {
        return look.server == server && look.offer.running;
    });
}

std::vector<MidiRoute> planMidiRoutes(const MidiSystem& system) {
    std::vector<MidiRoute> routes;
    for (const MidiSystem::Look& look : system.looks) {
        for (MidiRoute route : look.offer.routes) {
            route.destination = look.destination;
            std::erase_if(route.via, [&](const MidiVia& via) {
                return via.needsRunning != MidiServer::None && !system.running(via.needsRunning);
            });
            routes.push_back(std::move(route));
        }
    }
    return routes;
}

unsigned usableOutputCount(const MidiSystem& system) {
    unsigned count = 0;
    for (const MidiSystem::Look& look : system.looks) count += look.offer.outputs;
    return count;
}

}  // namespace tonkelin
