#include "platform/midi/system_midi.h"

#include <future>

namespace tonkelin {

MidiSystem lookAtMidiSystem(const MidiDestinations& destinations) {
    std::vector<std::future<MidiOffer>> looks;
    // The last one looks on this thread.
    for (std::size_t i = 0; i + 1 < destinations.size(); ++i) {
        MidiDestination* destination = destinations[i].get();
        looks.push_back(
            std::async(std::launch::async, [destination] { return destination->look(); }));
    }
    MidiOffer last;
    if (!destinations.empty()) last = destinations.back()->look();
    MidiSystem system;
    for (std::size_t i = 0; i < looks.size(); ++i) {
        system.looks.push_back({std::string(destinations[i]->name()), looks[i].get()});
    }
    if (!destinations.empty()) {
        system.looks.push_back({std::string(destinations.back()->name()), std::move(last)});
    }
    return system;
}

MidiSystem probeSystemMidi() {
    return lookAtMidiSystem(systemMidiDestinations());
}

}  // namespace tonkelin
