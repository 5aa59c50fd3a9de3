#include "platform/midi/system_midi_provider.h"

#include "platform/log.h"
#include "platform/midi/system_midi.h"

namespace tonkelin {

namespace {

// The libraries are set up on the constructing thread, before the look at the system begins.
SystemMidiProvider::Probe preparedProbe() {
    prepareSystemMidi();
    return probeSystemMidi;
}

}  // namespace

SystemMidiProvider::SystemMidiProvider() : SystemMidiProvider(preparedProbe(), openMidiRoute) {}

SystemMidiProvider::SystemMidiProvider(Probe probe, Opener open)
    : m_probe(probe), m_open(std::move(open)), m_discovery(std::async(std::launch::async, probe)) {}

SystemMidiProvider::~SystemMidiProvider() = default;

MidiDiscovery SystemMidiProvider::discovery() const {
    // A copy per call: the mapper's thread and the caller's may wait at the same time.
    std::shared_future<MidiDiscovery> look = m_discovery;
    return look.get();
}

unsigned SystemMidiProvider::deviceCount() {
    return usableOutputCount(discovery());
}

std::unique_ptr<MidiBackend> SystemMidiProvider::openMapper() {
    // The first open goes by the look begun at start-up; the system may have changed since any
    // open after it (the destination it gave has gone).
    const MidiDiscovery now = m_opened.exchange(true) ? m_probe() : discovery();
    for (const MidiRoute& route : planMidiRoutes(now)) {
        if (std::unique_ptr<MidiBackend> backend = m_open(route)) return backend;
        // Gone since the look, refused or not answering: the next destination takes over.
        qCDebug(lcTonkelin) << "MIDI mapper cannot open" << route.target.c_str();
    }
    return nullptr;
}

}  // namespace tonkelin
