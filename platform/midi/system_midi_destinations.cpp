#include "platform/midi/alsa/alsa_destination.h"
#include "platform/midi/fluidsynth/fluidsynth_destination.h"
#include "platform/midi/jack/jack_destination.h"
#include "platform/midi/system_midi.h"

namespace tonkelin {

// The route plan: the system's destinations, best first; the mapper tries their routes in this
// order. A destination is its folder here and its line in this list.
MidiDestinations systemMidiDestinations() {
    return {
        alsaDestination(),        // a synthesizer or hardware port of the ALSA sequencer
        jackDestination(),        // a MIDI input of a running JACK server
        fluidSynthDestination(),  // the built-in synthesizer, with each SoundFont in turn
    };
}

}  // namespace tonkelin
