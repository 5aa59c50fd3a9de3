#include "platform/midi/alsa/alsa_destination.h"

#include "platform/midi/alsa/alsa_midi_backend.h"
#include "platform/midi/alsa/alsa_routes.h"
#include "platform/midi/alsa/alsa_sequencer_look.h"
#include "platform/midi/alsa_environment.h"

namespace tonkelin {

std::unique_ptr<MidiDestination> makeAlsaDestination() {
    return makeMidiDestination({
        .name = kAlsaDestinationName,
        .prepare = prepareAlsaLibrary,
        .look = [] { return alsaOffer(lookAtAlsaSequencer()); },
        .open = [](const MidiRoute& route) -> std::unique_ptr<MidiBackend> {
            return AlsaMidiBackend::open(route.target);
        },
        .closeLookClient = {},
        .findReturned =
            [](const MidiRoute& lost) { return alsaReturned(lookAtAlsaSequencer(), lost); },
    });
}

}  // namespace tonkelin
