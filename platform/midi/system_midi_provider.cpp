#include "platform/midi/system_midi_provider.h"

#include "platform/log.h"
#include "platform/midi/system_midi.h"

namespace tonkelin {

namespace {

// The libraries are set up on the constructing thread, before the look at the system begins.
const MidiDestinations& prepareEach(const MidiDestinations& destinations) {
    for (const MidiDestination& destination : destinations) {
        if (destination.prepare) destination.prepare();
    }
    return destinations;
}

}  // namespace

SystemMidiProvider::SystemMidiProvider() : SystemMidiProvider(systemMidiDestinations()) {}

SystemMidiProvider::SystemMidiProvider(MidiDestinations destinations)
    : m_destinations(std::move(destinations)),
      m_quickLook(std::async(std::launch::async, lookAtMidiSystem,
                             std::cref(prepareEach(m_destinations)), MidiLookDepth::Quick)) {}

SystemMidiProvider::~SystemMidiProvider() {
    // Nothing of ours stays on a server once the mapper has ended, be it the client that waited
    // for a lost destination's return.
    for (const MidiDestination& destination : m_destinations) {
        if (destination.closeLookClient) destination.closeLookClient();
    }
}

unsigned SystemMidiProvider::deviceCount() {
    std::lock_guard lock(m_countMutex);
    if (!m_count) {
        m_count = usableOutputCount(m_quickLook.get());
        if (*m_count == 0) m_count = usableOutputCount(lookAtMidiSystem(m_destinations));
    }
    return *m_count;
}

std::unique_ptr<MidiBackend> SystemMidiProvider::openBackend() {
    // Asked again: the destination in use has gone.
    m_onFirst = false;
    if (std::unique_ptr<MidiBackend> back = openReturned([] {})) return back;
    for (const MidiRoute& route : planMidiRoutes(lookAtMidiSystem(m_destinations))) {
        const MidiDestination* chosen = nullptr;
        for (const MidiDestination& destination : m_destinations) {
            if (destination.name == route.destination) {
                chosen = &destination;
            } else if (destination.closeLookClient) {
                destination.closeLookClient();
            }
        }
        if (chosen != nullptr) {
            if (std::unique_ptr<MidiBackend> backend = chosen->open(route)) {
                backend->followPlayPresence(m_presence);
                opened(route);
                return backend;
            }
        }
        // Gone since the look, refused or not answering: the next destination takes over.
        qCDebug(lcTonkelin) << "MIDI mapper cannot open" << route.target.c_str();
    }
    return nullptr;
}

std::unique_ptr<MidiBackend> SystemMidiProvider::openReturned(
    const std::function<void()>& makeRoom) {
    if (!m_first || m_onFirst) return nullptr;
    const MidiDestination* destination = destinationNamed(m_first->destination);
    if (destination == nullptr || !destination->findReturned) return nullptr;
    std::optional<MidiRoute> back = destination->findReturned(*m_first);
    if (!back) return nullptr;
    back->destination = m_first->destination;
    makeRoom();
    std::unique_ptr<MidiBackend> backend = destination->open(*back);
    if (!backend) {
        qCDebug(lcTonkelin) << "MIDI mapper cannot open" << back->target.c_str();
        return nullptr;
    }
    backend->followPlayPresence(m_presence);
    opened(*back);
    return backend;
}

const MidiDestination* SystemMidiProvider::destinationNamed(std::string_view name) const {
    for (const MidiDestination& destination : m_destinations) {
        if (destination.name == name) return &destination;
    }
    return nullptr;
}

void SystemMidiProvider::opened(const MidiRoute& route) {
    const bool first = !m_first || (route.destination == m_first->destination &&
                                    route.lastingName() == m_first->lastingName());
    // Under the address it has now (an ALSA port's numbers change when it comes back).
    if (first) m_first = route;
    m_onFirst = first;
}

}  // namespace tonkelin
