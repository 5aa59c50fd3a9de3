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
    std::vector<FluidSynthAudioWay> audioDrivers;
    for (const FluidSynthAudioWay& way : fluidSynthAudioWays(route)) {
        if (way.audio != FluidSynthAudio::PipeWireStream) {
            audioDrivers.push_back(way);
        } else if (std::unique_ptr<MidiBackend> stream = PipeWireSynthBackend::open(route.target)) {
            return stream;
        }
    }
    return FluidSynthBackend::open(route.target, audioDrivers);
}

}  // namespace

MidiDestination fluidSynthDestination() {
    // FluidSynth's audio drivers set up the libraries they use as they open.
    return {
        .name = kFluidSynthDestinationName,
        .look = [] { return fluidSynthOffer(systemSoundFonts(), soundServerIsPipeWire()); },
        .open = openSynth,
    };
}

}  // namespace tonkelin
