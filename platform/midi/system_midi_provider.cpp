#include "platform/midi/system_midi_provider.h"

#include "platform/log.h"
#include "platform/midi/system_midi.h"

namespace tonkelin {

namespace {

// The libraries are set up on the constructing thread, before the look at the system begins.
const MidiDestinations& prepareEach(const MidiDestinations& destinations) {
    for (const std::unique_ptr<MidiDestination>& destination : destinations) destination->prepare();
    return destinations;
}

}  // namespace

SystemMidiProvider::SystemMidiProvider() : SystemMidiProvider(systemMidiDestinations()) {}

SystemMidiProvider::SystemMidiProvider(MidiDestinations destinations)
    : m_destinations(std::move(destinations)),
      m_quickLook(std::async(std::launch::async, lookAtMidiSystem,
                             std::cref(prepareEach(m_destinations)), MidiLookDepth::Quick)) {}

SystemMidiProvider::~SystemMidiProvider() = default;

unsigned SystemMidiProvider::deviceCount() {
    std::lock_guard lock(m_countMutex);
    if (!m_count) {
        m_count = usableOutputCount(m_quickLook.get());
        if (*m_count == 0) m_count = usableOutputCount(lookAtMidiSystem(m_destinations));
    }
    return *m_count;
}

std::unique_ptr<MidiBackend> SystemMidiProvider::openBackend() {
    for (const MidiRoute& route : planMidiRoutes(lookAtMidiSystem(m_destinations))) {
        MidiDestination* chosen = nullptr;
        for (const std::unique_ptr<MidiDestination>& destination : m_destinations) {
            if (destination->name() == route.destination) {
                chosen = destination.get();
            } else {
                destination->closeLookClient();
            }
        }
        if (chosen != nullptr) {
            if (std::unique_ptr<MidiBackend> backend = chosen->open(route)) {
                backend->followPlayPresence(m_presence);
                return backend;
            }
        }
        // Gone since the look, refused or not answering: the next destination takes over.
        qCDebug(lcTonkelin) << "MIDI mapper cannot open" << route.target.c_str();
    }
    return nullptr;
}

}  // namespace tonkelin
