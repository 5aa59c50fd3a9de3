#include "platform/alsa_midi_backend.h"
#include "platform/alsa_seq_probe.h"
#include "platform/fluidsynth_backend.h"
#include "platform/jack_environment.h"
#include "platform/jack_midi_backend.h"
#include "platform/jack_probe.h"
#include "platform/soundfont_locator.h"
#include "platform/system_midi.h"

namespace tonkelin {

void prepareSystemMidi() {
    prepareJackLibrary();
}

MidiDiscovery probeSystemMidi() {
    MidiDiscovery discovery;
    probeAlsaSequencer(discovery);
    probeJack(discovery);
    discovery.soundFonts =
        readableFiles(soundFontCandidates(FluidSynthEngine::configuredSoundFont()),
                      FluidSynthEngine::isSoundFont);
    return discovery;
}

std::unique_ptr<MidiBackend> openMidiRoute(const MidiRoute& route) {
    switch (route.kind) {
        case MidiRouteKind::AlsaPort:
            return AlsaMidiBackend::open(route.target);
        case MidiRouteKind::JackPort:
            return JackMidiBackend::open(route.target);
        case MidiRouteKind::EmbeddedSynth:
            return FluidSynthBackend::open(route.target, route.audioDrivers);
    }
    return nullptr;
}

}  // namespace tonkelin
