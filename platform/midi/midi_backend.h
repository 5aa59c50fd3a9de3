#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tonkelin {

class PlayPresence;
class PlayPresenceSignal;

// One open MIDI destination behind the system-MIDI stand-in: a system port, the built-in
// synthesizer, or the capture sink of the tests. Closing is destruction: the destructor
// closes without resetting the device; the mapper has ended its notes before.
class MidiBackend {
public:
    virtual ~MidiBackend() = default;

    // A short message packed as the system MIDI API packs it: status in bits 0-7, first
    // data byte in bits 8-15, second data byte in bits 16-23. Never throws; a message the
    // destination cannot take is dropped.
    virtual void sendShortMessage(std::uint32_t packed) = 0;

    // For the developers' log only.
    virtual std::string describe() const = 0;

    // True once the destination has gone for good: its server stopped, its audio ended, the
    // port it sends to vanished. What is sent to it from then on reaches nobody. Asked on the
    // sending thread only, as it sends and now and then in between; never blocks.
    virtual bool isGone() const { return false; }

    // Whether the user can play is told by `presence` from now on: a destination that costs
    // the desktop while it waits for a key (an audio stream at a small quantum) may rest
    // while the user cannot. Called on the sending thread, once, after the open.
    virtual void followPlayPresence(std::shared_ptr<PlayPresenceSignal> /*presence*/) {}
};

// Where the mapper's destination comes from: asked when the mapper is opened, and again, about
// once a second, after that destination has gone, until one opens.
class MidiBackendProvider {
public:
    virtual ~MidiBackendProvider() = default;

    // How many outputs the mapper could use.
    virtual unsigned deviceCount() = 0;

    // The destination the mapper sends to, or nullptr when there is none (silence). Called
    // on the mapper's own thread, which then sends to it; each call after the first looks at
    // the system afresh.
    virtual std::unique_ptr<MidiBackend> openBackend() = 0;

    // Where the app says whether the user can play, for the destination to follow; null when
    // nothing follows it.
    virtual PlayPresence* playPresence() { return nullptr; }

    // After the destination opened first went away and another took over: that one again,
    // once it is back as it was, or nullptr while it is not (and at once while the destination
    // in use is the first). Never opens any other. Once it has found it back, and before it
    // opens it, it calls `makeRoom`: the mapper lets go of the destination in use, which may
    // hold names the returning one needs (our JACK client's). Asked about once a second on the
    // mapper's thread, after a loss.
    virtual std::unique_ptr<MidiBackend> openReturned(const std::function<void()>& /*makeRoom*/) {
        return nullptr;
    }
};

// Bytes of a packed short message: 3 for note on/off and other channel messages with two
// data bytes, 2 for program change and channel pressure, 1 for system real-time.
int shortMessageLength(std::uint8_t status);

}  // namespace tonkelin
