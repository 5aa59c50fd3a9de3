#include "platform/midi/jack/jack_routes.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tonkelin {

namespace {

// JACK clients that mirror the ALSA sequencer's ports.
constexpr std::string_view kJackBridgeClients[] = {
    "a2j",
    "Midi-Bridge",
};

bool containsThrough(std::string_view text) {
    constexpr std::string_view kThrough = "through";
    auto it = std::search(
        text.begin(), text.end(), kThrough.begin(), kThrough.end(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    return it != text.end();
}

std::string_view clientOf(std::string_view portName) {
    const auto colon = portName.find(':');
    return colon == std::string_view::npos ? portName : portName.substr(0, colon);
}

}  // namespace

bool isJackDestination(const JackPortInfo& port) {
    const std::string_view client = clientOf(port.name);
    if (client == kMidiClientName ||
        std::find(std::begin(kJackBridgeClients), std::end(kJackBridgeClients), client) !=
            std::end(kJackBridgeClients)) {
        return false;
    }
    if (containsThrough(port.name)) return false;
    return std::none_of(port.aliases.begin(), port.aliases.end(),
                        [](const std::string& alias) { return containsThrough(alias); });
}

MidiOffer jackOffer(const JackServerLook& look) {
    MidiOffer offer;
    if (!look.running) return offer;
    offer.running = true;
    const JackPortInfo* best = nullptr;
    for (const JackPortInfo& port : look.midiInputs) {
        if (!isJackDestination(port)) continue;
        if (best == nullptr || (port.physical && !best->physical)) best = &port;
        ++offer.outputs;
    }
    if (best != nullptr) offer.routes.push_back({{}, best->name, {}, {}});
    return offer;
}

std::optional<MidiRoute> jackReturned(const JackServerLook& look, const MidiRoute& lost) {
    if (!look.running) return {};
    for (const JackPortInfo& port : look.midiInputs) {
        if (port.name == lost.lastingName() && isJackDestination(port))
            return MidiRoute{{}, port.name, {}, {}};
    }
    return {};
}

}  // namespace tonkelin
