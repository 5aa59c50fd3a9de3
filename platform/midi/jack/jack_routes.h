#pragma once

#include <string>
#include <vector>

#include "platform/midi/midi_destination.h"

namespace tonkelin {

// The JACK destination's name in the route plan and the log.
inline constexpr const char* kJackDestinationName = "jack";

// One MIDI input port of the JACK server.
struct JackPortInfo {
    std::string name;  // "client:port"
    bool physical = false;
    std::vector<std::string> aliases;
};

// What a look at the JACK server found.
struct JackServerLook {
    bool running = false;
    std::vector<JackPortInfo> midiInputs;  // in the server's order
};

// A MIDI input of another program or device; never a through port or a bridge that mirrors
// the ALSA sequencer.
bool isJackDestination(const JackPortInfo& port);

// The first JACK MIDI input, physical ones before others; every one counts as an output.
// Nothing when no server runs.
MidiOffer jackOffer(const JackServerLook& look);

// The lost destination `lost` (a port's full name), if the look finds that port again on a
// running server; whichever other inputs are there, and whichever comes first.
std::optional<MidiRoute> jackReturned(const JackServerLook& look, const MidiRoute& lost);

}  // namespace tonkelin
