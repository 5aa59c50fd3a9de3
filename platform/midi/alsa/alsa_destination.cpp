#include "platform/midi/alsa/alsa_destination.h"

#include "platform/midi/alsa/alsa_midi_backend.h"
#include "platform/midi/alsa/alsa_routes.h"
#include "platform/midi/alsa/alsa_sequencer_look.h"
#include "platform/midi/alsa_environment.h"

namespace tonkelin {

MidiDestination alsaDestination() {
    return {
        .name = kAlsaDestinationName,
        .prepare = prepareAlsaLibrary,
        .look = [] { return alsaOffer(lookAtAlsaSequencer()); },
        .open = [](const MidiRoute& route) -> std::unique_ptr<MidiBackend> {
            return AlsaMidiBackend::open(route.target);
        },
        .findReturned =
            [](const MidiRoute& lost) { return alsaReturned(lookAtAlsaSequencer(), lost); },
    };
}

}  // namespace tonkelin
