#include "platform/midi/alsa/alsa_routes.h"

#include <algorithm>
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

constexpr unsigned kAlsaSynthTypes = kAlsaTypeSynth | kAlsaTypeSynthesizer | kAlsaTypeDirectSample |
                                     kAlsaTypeSample | kAlsaTypeMidiGm | kAlsaTypeMidiGs |
                                     kAlsaTypeMidiXg | kAlsaTypeMidiMt32 | kAlsaTypeMidiGm2;
constexpr unsigned kAlsaHardwareTypes = kAlsaTypeMidiGeneric | kAlsaTypeHardware | kAlsaTypePort;

MidiRoute routeTo(const AlsaPortInfo& port) {
    return {.destination = {},
            .target = std::to_string(port.client) + ":" + std::to_string(port.port),
            .via = {},
            .name = port.clientName + ":" + port.portName};
}

}  // namespace

bool isAlsaDestination(const AlsaPortInfo& port, int ownClient) {
    constexpr unsigned kSubscribable = kAlsaCapWrite | kAlsaCapSubsWrite;
    if ((port.capability & kSubscribable) != kSubscribable) return false;
    if (port.capability & kAlsaCapNoExport) return false;
    if (port.client == ownClient || port.clientName == kMidiClientName) return false;
    if (std::find(std::begin(kAlsaPassThroughClients), std::end(kAlsaPassThroughClients),
                  port.clientName) != std::end(kAlsaPassThroughClients)) {
        return false;
    }
    return (port.type & (kAlsaSynthTypes | kAlsaHardwareTypes)) != 0;
}

MidiOffer alsaOffer(const AlsaSequencerLook& look) {
    MidiOffer offer;
    if (!look.present) return offer;
    offer.running = true;
    for (const AlsaPortInfo& port : look.ports) {
        if (!isAlsaDestination(port, look.ownClient)) continue;
        if (offer.routes.empty()) offer.routes.push_back(routeTo(port));
        ++offer.outputs;
    }
    return offer;
}

std::optional<MidiRoute> alsaReturned(const AlsaSequencerLook& look, const MidiRoute& lost) {
    if (!look.present) return {};
    for (const AlsaPortInfo& port : look.ports) {
        if (!isAlsaDestination(port, look.ownClient)) continue;
        MidiRoute route = routeTo(port);
        if (route.lastingName() == lost.lastingName()) return route;
    }
    return {};
}

}  // namespace tonkelin
