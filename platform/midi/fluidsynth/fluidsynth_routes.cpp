#include "platform/midi/fluidsynth/fluidsynth_routes.h"

#include "platform/midi/jack/jack_routes.h"

namespace tonkelin {

MidiOffer fluidSynthOffer(const std::vector<std::string>& soundFonts, bool soundServerIsPipeWire) {
    // A JACK server that does not answer would hang the synthesizer's open on it.
    std::vector<MidiVia> audioDrivers{
        {"pulseaudio", {}}, {"jack", kJackDestinationName}, {"alsa", {}}};
    if (soundServerIsPipeWire) audioDrivers.insert(audioDrivers.begin(), {kPipeWireStreamWay, {}});
    MidiOffer offer;
    offer.running = !soundFonts.empty();
    for (const std::string& soundFont : soundFonts) {
        offer.routes.push_back({{}, soundFont, audioDrivers, {}});
    }
    offer.outputs = soundFonts.empty() ? 0 : 1;
    return offer;
}

}  // namespace tonkelin
