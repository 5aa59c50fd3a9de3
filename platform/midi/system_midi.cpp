#include "platform/midi/system_midi.h"

#include <future>

namespace tonkelin {

MidiSystem lookAtMidiSystem(const MidiDestinations& destinations, MidiLookDepth depth) {
    std::vector<MidiDestination*> looking;
    for (const std::unique_ptr<MidiDestination>& destination : destinations) {
        if (depth == MidiLookDepth::Full || !destination->asksServer())
            looking.push_back(destination.get());
    }
    std::vector<std::future<MidiOffer>> looks;
    // The last one looks on this thread.
    for (std::size_t i = 0; i + 1 < looking.size(); ++i) {
        MidiDestination* destination = looking[i];
        looks.push_back(
            std::async(std::launch::async, [destination] { return destination->look(); }));
    }
    MidiOffer last;
    if (!looking.empty()) last = looking.back()->look();
    MidiSystem system;
    for (std::size_t i = 0; i < looks.size(); ++i) {
        system.looks.push_back({std::string(looking[i]->name()), looks[i].get()});
    }
    if (!looking.empty()) {
        system.looks.push_back({std::string(looking.back()->name()), std::move(last)});
    }
    return system;
}

MidiSystem lookAtSystemMidi() {
    return lookAtMidiSystem(systemMidiDestinations());
}

}  // namespace tonkelin
