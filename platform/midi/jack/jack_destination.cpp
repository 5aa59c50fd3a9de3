#include "platform/midi/jack/jack_destination.h"

#include "platform/midi/jack/jack_look.h"
#include "platform/midi/jack/jack_midi_backend.h"
#include "platform/midi/jack/jack_routes.h"
#include "platform/midi/jack_environment.h"

namespace tonkelin {

MidiDestination jackDestination() {
    return {
        .name = kJackDestinationName,
        .server = MidiServer::Jack,
        .prepare = prepareJackLibrary,
        .look =
            [] {
                JackServerLook found;
                lookAtJack(found);
                return jackOffer(found);
            },
        .open = [](const MidiRoute& route) -> std::unique_ptr<MidiBackend> {
            return JackMidiBackend::open(route.target);
        },
        // The look's client carries the port to a JACK destination, or nothing at all.
        .closeLookClient = closeJackLookClient,
        .findReturned = [](const MidiRoute& lost) -> std::optional<MidiRoute> {
            JackServerLook found;
            lookAgainAtJack(found);
            std::optional<MidiRoute> back = jackReturned(found, lost);
            // The destination in use goes before the open (the built-in synthesizer's JACK
            // audio holds our client's name): the client that waited, made under another name
            // meanwhile, is not to carry the port.
            if (back) closeJackLookClient();
            return back;
        },
    };
}

}  // namespace tonkelin
