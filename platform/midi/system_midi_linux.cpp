#include <future>

#include "platform/midi/alsa/alsa_environment.h"
#include "platform/midi/alsa/alsa_midi_backend.h"
#include "platform/midi/alsa/alsa_seq_probe.h"
#include "platform/midi/fluidsynth/fluidsynth_backend.h"
#include "platform/midi/fluidsynth/soundfont_locator.h"
#include "platform/midi/jack/jack_environment.h"
#include "platform/midi/jack/jack_midi_backend.h"
#include "platform/midi/jack/jack_probe.h"
#include "platform/midi/system_midi.h"

namespace tonkelin {

void prepareSystemMidi() {
    prepareAlsaLibrary();
    prepareJackLibrary();
}

MidiDiscovery probeSystemMidi() {
    // The three looks wait on different things (the ALSA sequencer, the JACK server, the
    // disk), so they run side by side.
    std::future<MidiDiscovery> alsa = std::async(std::launch::async, [] {
        MidiDiscovery found;
        probeAlsaSequencer(found);
        return found;
    });
    // The usual places first: asking FluidSynth where its SoundFont is means loading the
    // library (and the many it pulls in) before the built-in synthesizer is even chosen.
    std::future<std::vector<std::string>> soundFonts = std::async(std::launch::async, [] {
        std::vector<std::string> found =
            readableFiles(soundFontCandidates({}), FluidSynthEngine::isSoundFont);
        if (found.empty()) {
            found = readableFiles(soundFontCandidates(FluidSynthEngine::configuredSoundFont()),
                                  FluidSynthEngine::isSoundFont);
        }
        return found;
    });
    MidiDiscovery discovery;
    probeJack(discovery);
    MidiDiscovery fromAlsa = alsa.get();
    discovery.alsaPresent = fromAlsa.alsaPresent;
    discovery.alsaOwnClient = fromAlsa.alsaOwnClient;
    discovery.alsaPorts = std::move(fromAlsa.alsaPorts);
    discovery.soundFonts = soundFonts.get();
    return discovery;
}

std::unique_ptr<MidiBackend> openMidiRoute(const MidiRoute& route) {
    // The JACK look's client carries the port to a JACK destination, or nothing at all.
    if (route.kind != MidiRouteKind::JackPort) closeJackLookClient();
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
