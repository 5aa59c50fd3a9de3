#include "platform/midi/midi_route_plan.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tonkelin {

namespace {

// ALSA clients that only pass on what they receive: the kernel's through port and the
// sound server's own clients, which mirror ports that are listed in their own right.
constexpr std::string_view kAlsaPassThroughClients[] = {
    "Midi Through",
    "Midi-Bridge",
    "PipeWire-System",
    "PipeWire-RT-Event",
};

// JACK clients that mirror the ALSA sequencer's ports.
constexpr std::string_view kJackBridgeClients[] = {
    "a2j",
    "Midi-Bridge",
};

constexpr unsigned kAlsaSynthTypes = kAlsaTypeSynth | kAlsaTypeSynthesizer | kAlsaTypeDirectSample |
                                     kAlsaTypeSample | kAlsaTypeMidiGm | kAlsaTypeMidiGs |
                                     kAlsaTypeMidiXg | kAlsaTypeMidiMt32 | kAlsaTypeMidiGm2;
constexpr unsigned kAlsaHardwareTypes = kAlsaTypeMidiGeneric | kAlsaTypeHardware | kAlsaTypePort;

// The embedded synth's audio drivers, in the order they are tried.
constexpr const char* kPulseAudioDriver = "pulseaudio";
constexpr const char* kJackAudioDriver = "jack";
constexpr const char* kAlsaAudioDriver = "alsa";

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

template <typename List>
bool listed(const List& list, std::string_view name) {
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

}  // namespace

bool isAlsaDestination(const AlsaPortInfo& port, int ownClient) {
    constexpr unsigned kSubscribable = kAlsaCapWrite | kAlsaCapSubsWrite;
    if ((port.capability & kSubscribable) != kSubscribable) return false;
    if (port.capability & kAlsaCapNoExport) return false;
    if (port.client == ownClient || port.clientName == kMidiClientName) return false;
    if (listed(kAlsaPassThroughClients, port.clientName)) return false;
    return (port.type & (kAlsaSynthTypes | kAlsaHardwareTypes)) != 0;
}

bool isJackDestination(const JackPortInfo& port) {
    const std::string_view client = clientOf(port.name);
    if (client == kMidiClientName || listed(kJackBridgeClients, client)) return false;
    if (containsThrough(port.name)) return false;
    return std::none_of(port.aliases.begin(), port.aliases.end(),
                        [](const std::string& alias) { return containsThrough(alias); });
}

std::vector<MidiRoute> planMidiRoutes(const MidiDiscovery& discovery) {
    std::vector<MidiRoute> routes;
    if (discovery.alsaPresent) {
        for (const AlsaPortInfo& port : discovery.alsaPorts) {
            if (!isAlsaDestination(port, discovery.alsaOwnClient)) continue;
            routes.push_back({MidiRouteKind::AlsaPort,
                              std::to_string(port.client) + ":" + std::to_string(port.port),
                              {}});
            break;
        }
    }
    if (discovery.jackRunning) {
        const JackPortInfo* best = nullptr;
        for (const JackPortInfo& port : discovery.jackMidiInputs) {
            if (!isJackDestination(port)) continue;
            if (best == nullptr || (port.physical && !best->physical)) best = &port;
            if (best->physical) break;
        }
        if (best != nullptr) routes.push_back({MidiRouteKind::JackPort, best->name, {}});
    }
    std::vector<std::string> audioDrivers{kPulseAudioDriver};
    if (discovery.jackRunning) audioDrivers.push_back(kJackAudioDriver);
    audioDrivers.push_back(kAlsaAudioDriver);
    for (const std::string& soundFont : discovery.soundFonts) {
        routes.push_back({MidiRouteKind::EmbeddedSynth, soundFont, audioDrivers});
    }
    return routes;
}

unsigned usableOutputCount(const MidiDiscovery& discovery) {
    unsigned count = 0;
    if (discovery.alsaPresent) {
        count += static_cast<unsigned>(std::count_if(
            discovery.alsaPorts.begin(), discovery.alsaPorts.end(), [&](const AlsaPortInfo& port) {
                return isAlsaDestination(port, discovery.alsaOwnClient);
            }));
    }
    if (discovery.jackRunning) {
        count += static_cast<unsigned>(std::count_if(
            discovery.jackMidiInputs.begin(), discovery.jackMidiInputs.end(), isJackDestination));
    }
    if (!discovery.soundFonts.empty()) ++count;
    return count;
}

}  // namespace tonkelin
