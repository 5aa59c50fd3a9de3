#include "platform/midi/fluidsynth/fluidsynth_destination.h"

#include "platform/midi/fluidsynth/fluidsynth_backend.h"
#include "platform/midi/fluidsynth/fluidsynth_engine.h"
#include "platform/midi/fluidsynth/fluidsynth_routes.h"
#include "platform/midi/fluidsynth/pipewire_socket.h"
#include "platform/midi/fluidsynth/pipewire_synth_backend.h"
#include "platform/midi/fluidsynth/soundfont_locator.h"

namespace tonkelin {

namespace {

std::vector<std::string> systemSoundFonts() {
    // The usual places first: asking FluidSynth where its SoundFont is means loading the
    // library (and the many it pulls in) before the built-in synthesizer is even chosen.
    std::vector<std::string> found =
        readableFiles(soundFontCandidates({}), FluidSynthEngine::isSoundFont);
    if (found.empty()) {
        found = readableFiles(soundFontCandidates(FluidSynthEngine::configuredSoundFont()),
                              FluidSynthEngine::isSoundFont);
    }
    return found;
}

std::unique_ptr<MidiBackend> openSynth(const MidiRoute& route) {
    std::vector<std::string> audioDrivers;
    for (const MidiVia& via : route.via) {
        if (via.name != kPipeWireStreamWay) {
            audioDrivers.push_back(via.name);
        } else if (std::unique_ptr<MidiBackend> stream = PipeWireSynthBackend::open(route.target)) {
            return stream;
        }
    }
    return FluidSynthBackend::open(route.target, audioDrivers);
}

}  // namespace

std::unique_ptr<MidiDestination> makeFluidSynthDestination() {
    return makeMidiDestination({
        .name = kFluidSynthDestinationName,
        // FluidSynth's audio drivers set up the libraries they use as they open.
        .prepare = {},
        .look = [] { return fluidSynthOffer(systemSoundFonts(), soundServerIsPipeWire()); },
        .open = openSynth,
        .closeLookClient = {},
    });
}

}  // namespace tonkelin
