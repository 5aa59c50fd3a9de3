#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/midi/midi_backend.h"

namespace tonkelin {

// Name of our MIDI client and output port, as other programs see them.
inline constexpr const char* kMidiClientName = "Tonkelin";

// One way of reaching a route's target, such as an audio driver of the built-in synthesizer.
struct MidiVia {
    std::string name;
    // When set, the way is tried only if the look found this destination's system running
    // (the built-in synthesizer plays into a JACK server only when the JACK look found one
    // that answers: a stopped server would leave the synthesizer's open hanging on it).
    std::string needsRunning;

    bool operator==(const MidiVia&) const = default;
};

// A place the mapper can try to send to.
struct MidiRoute {
    // Which destination opens it: its name(); set by the route plan.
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
    // anything to send to. Later destinations' ways may depend on it (MidiVia::needsRunning).
    bool running = false;
    // The routes to try, best first.
    std::vector<MidiRoute> routes;
    // How many outputs it counts for in the mapper's device count.
    unsigned outputs = 0;
};

// One kind of place the system's MIDI mapper can send to: the ALSA sequencer, a JACK server,
// the built-in synthesizer. Each lives in a folder of its own under platform/midi/, whose
// CMake list adds it to the program; the route plan (platform/midi/CMakeLists.txt) says in
// which order the mapper tries them.
class MidiDestination {
public:
    virtual ~MidiDestination() = default;

    // For the developers' log and the routes of the plan; unique among the destinations.
    virtual std::string_view name() const = 0;

    // Sets up its libraries for this program. It may change the environment, so it runs once,
    // on the thread that makes the mapper, before any destination looks.
    virtual void prepare() {}

    // What it offers right now. Starts no server and changes nothing; gives up on what does
    // not answer within about a second. Runs off the window's thread, side by side with the
    // other destinations' looks.
    virtual MidiOffer look() = 0;

    // Whether its look asks a server: a client of ours on another process, round trips to
    // it, shared memory mapped in. That takes enough of this process's time and the
    // machine's to slow the window's start, so such a look is left out of the quick look.
    virtual bool asksServer() const { return false; }

    // Opens one of its routes; null when it cannot be opened (any more).
    virtual std::unique_ptr<MidiBackend> open(const MidiRoute& route) = 0;

    // `lost`, a route of its own that was the mapper's destination until it went away, if it
    // is back as it was (the same lasting name): the route to open it by now. Nothing while it
    // is not. Looks at its own system only, as look() does, and leaves nothing open. Nothing
    // by default: the built-in synthesizer is the program's own and does not come back.
    virtual std::optional<MidiRoute> findReturned(const MidiRoute& /*lost*/) { return {}; }

    // The mapper is about to open another destination's route: what the look kept for an open
    // of this one's (JACK's look client) is let go.
    virtual void closeLookClient() {}
};

using MidiDestinations = std::vector<std::unique_ptr<MidiDestination>>;

// The parts of a destination, as a folder puts its own together: name(), look() and open(),
// and prepare(), closeLookClient() and findReturned() where it has them (empty: nothing to do,
// nothing found).
struct MidiDestinationParts {
    std::string name;
    std::function<void()> prepare;
    std::function<MidiOffer()> look;
    std::function<std::unique_ptr<MidiBackend>(const MidiRoute&)> open;
    std::function<void()> closeLookClient;
    bool asksServer = false;
    std::function<std::optional<MidiRoute>(const MidiRoute& lost)> findReturned = {};
};
std::unique_ptr<MidiDestination> makeMidiDestination(MidiDestinationParts parts);

}  // namespace tonkelin
