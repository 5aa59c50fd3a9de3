#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/midi/midi_backend.h"

namespace tonkelin {

// Name of our MIDI client and output port, as other programs see them.
inline constexpr const char* kMidiClientName = "Tonkelin";

// A server that a destination's look asks, and whose running another destination's way may
// need.
enum class MidiServer {
    None,
    Jack,
};

// One way of reaching a route's target, such as an audio driver of the built-in synthesizer.
struct MidiVia {
    // Which of its destination's own ways this is (an index into that destination's table).
    std::size_t way = 0;
    // When set, the way is tried only if the look found this server running (the built-in
    // synthesizer plays into a JACK server only when the JACK look found one that answers: a
    // stopped server would leave the synthesizer's open hanging on it).
    MidiServer needsRunning = MidiServer::None;

    bool operator==(const MidiVia&) const = default;
};

// A place the mapper can try to send to.
struct MidiRoute {
    // Which destination opens it: its name; set by the route plan.
    std::string destination;
    // What that destination opens: an ALSA "client:port", a JACK port's full name, a SoundFont.
    std::string target;
    // The ways to reach it, tried in order; empty when there is only the one.
    std::vector<MidiVia> via;
    // What the target is called where the target's address does not last: an ALSA port's
    // "client name:port name", whose numbers change when its program starts again. Empty when
    // the target is its own lasting name (a JACK port's full name).
    std::string name;

    bool operator==(const MidiRoute&) const = default;

    // What stays the same when the target goes away and comes back.
    const std::string& lastingName() const { return name.empty() ? target : name; }
};

// What one destination offers at the moment of a look, by its own rules.
struct MidiOffer {
    // Its system answers (the sequencer is there, the server runs), whether or not it has
    // anything to send to. Ways that need its server depend on it (MidiVia::needsRunning).
    bool running = false;
    // The routes to try, best first.
    std::vector<MidiRoute> routes;
    // How many outputs it counts for in the mapper's device count.
    unsigned outputs = 0;
};

// One kind of place the system's MIDI mapper can send to: the ALSA sequencer, a JACK server,
// the built-in synthesizer. Each is defined in a folder of its own under platform/midi/; the
// list in system_midi_destinations.cpp says in which order the mapper tries them. Tests
// define made-up ones the same way.
struct MidiDestination {
    // For the developers' log and the routes of the plan; unique among the destinations.
    std::string name;
    // The server its look asks, if any: a client of ours on another process, round trips to
    // it, shared memory mapped in. That takes enough of this process's time and the machine's
    // to slow the window's start, so such a look is left out of the quick look. Its offer's
    // `running` says whether that server runs.
    MidiServer server = MidiServer::None;
    // Sets up its libraries for this program; may be empty. It may change the environment, so
    // it runs once, on the thread that makes the mapper, before any destination looks.
    std::function<void()> prepare = {};
    // What it offers right now. Starts no server and changes nothing; gives up on what does
    // not answer within about a second. Runs off the window's thread.
    std::function<MidiOffer()> look = {};
    // Opens one of its routes; null when it cannot be opened (any more).
    std::function<std::unique_ptr<MidiBackend>(const MidiRoute&)> open = {};
    // The mapper is about to open another destination's route, or ends: closes what the look
    // kept open for an open of this one's, and what findReturned kept open (JACK's look
    // clients); may be empty.
    std::function<void()> closeLookClient = {};
    // `lost`, a route of its own that was the mapper's destination until it went away, if it
    // is back as it was (the same lasting name): the route to open it by now. Nothing while it
    // is not. Looks at its own system only, as look does. Asked about once a second while the
    // route is awaited, it may keep what it asks by open from one call to the next (JACK's
    // client) until the route is back or closeLookClient is called. Empty: never (the
    // built-in synthesizer is the program's own and does not come back).
    std::function<std::optional<MidiRoute>(const MidiRoute& lost)> findReturned = {};
};

using MidiDestinations = std::vector<MidiDestination>;

}  // namespace tonkelin
