#include "platform/midi/system_midi_provider.h"

#include "platform/log.h"
#include "platform/midi/system_midi.h"

namespace tonkelin {

namespace {

// The libraries are set up on the constructing thread, before the look at the system begins.
const MidiDestinations& prepared(const MidiDestinations& destinations) {
    for (const std::unique_ptr<MidiDestination>& destination : destinations) destination->prepare();
    return destinations;
}

}  // namespace

SystemMidiProvider::SystemMidiProvider() : SystemMidiProvider(systemMidiDestinations()) {}

SystemMidiProvider::SystemMidiProvider(MidiDestinations destinations)
    : m_destinations(std::move(destinations)),
      m_firstLook(
          std::async(std::launch::async, lookAtMidiSystem, std::cref(prepared(m_destinations)))) {}

SystemMidiProvider::~SystemMidiProvider() = default;

MidiSystem SystemMidiProvider::firstLook() const {
    // A copy per call: the mapper's thread and the caller's may wait at the same time.
    std::shared_future<MidiSystem> look = m_firstLook;
    return look.get();
}

unsigned SystemMidiProvider::deviceCount() {
    return usableOutputCount(firstLook());
}

std::unique_ptr<MidiBackend> SystemMidiProvider::openMapper() {
    // The first open goes by the look begun at start-up; the system may have changed since any
    // open after it (the destination it gave has gone).
    const MidiSystem now = m_opened.exchange(true) ? lookAtMidiSystem(m_destinations) : firstLook();
    for (const MidiRoute& route : planMidiRoutes(now)) {
        MidiDestination* chosen = nullptr;
        for (const std::unique_ptr<MidiDestination>& destination : m_destinations) {
            if (destination->name() == route.destination) {
                chosen = destination.get();
            } else {
                destination->passedOver();
            }
        }
        if (chosen != nullptr) {
            if (std::unique_ptr<MidiBackend> backend = chosen->open(route)) return backend;
        }
        // Gone since the look, refused or not answering: the next destination takes over.
        qCDebug(lcTonkelin) << "MIDI mapper cannot open" << route.target.c_str();
    }
    return nullptr;
}

}  // namespace tonkelin
