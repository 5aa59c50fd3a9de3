#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/midi/midi_destination.h"

namespace tonkelin::test {

// An offer of ports, best first, each counted as an output, on a system that runs: what a
// made-up destination's look finds.
inline MidiOffer offerOf(std::vector<std::string> targets) {
    MidiOffer offer;
    offer.running = true;
    for (std::string& target : targets) offer.routes.push_back({{}, std::move(target), {}, {}});
    offer.outputs = static_cast<unsigned>(offer.routes.size());
    return offer;
}

}  // namespace tonkelin::test
