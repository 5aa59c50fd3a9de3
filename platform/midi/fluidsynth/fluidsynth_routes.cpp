/*
 * Translates between kFluidSynthAudioWays and the general routes: an offer stores each way as its
 * index in that table, and opening a route turns the indices back into ways, in the route's order.
 */
#include "platform/midi/fluidsynth/fluidsynth_routes.h"

#include <iterator>

namespace tonkelin {

MidiOffer fluidSynthOffer(const std::vector<std::string>& soundFonts, bool soundServerIsPipeWire) {
    std::vector<MidiVia> audioWays;
    for (std::size_t way = 0; way < std::size(kFluidSynthAudioWays); ++way) {
        const FluidSynthAudioWay& audio = kFluidSynthAudioWays[way];
        // Skipping a way does not renumber the rest: without PipeWire the routes hold 1, 2 and 3.
        if (audio.audio == FluidSynthAudio::PipeWireStream && !soundServerIsPipeWire) continue;
        audioWays.push_back({way, audio.needsRunning});
    }
    MidiOffer offer;
    offer.running = !soundFonts.empty();
    for (const std::string& soundFont : soundFonts) {
        offer.routes.push_back({{}, soundFont, audioWays, {}});
    }
    offer.outputs = soundFonts.empty() ? 0 : 1;
    return offer;
}

std::vector<FluidSynthAudioWay> fluidSynthAudioWays(const MidiRoute& route) {
    std::vector<FluidSynthAudioWay> ways;
    for (const MidiVia& via : route.via) {
        // An index beyond the table is dropped.
        if (via.way < std::size(kFluidSynthAudioWays))
            ways.push_back(kFluidSynthAudioWays[via.way]);
    }
    return ways;
}

}  // namespace tonkelin
