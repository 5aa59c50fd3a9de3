#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "platform/midi/midi_backend.h"

namespace tonkelin {

// The mapper's own thread: it opens the destination, then passes on every message posted,
// in order, as soon as the destination is ready; messages posted before that wait in the
// queue. The thread owns the destination: nothing else calls into it.
//
// Looking at the system and opening the destination (loading a synthesizer's libraries,
// joining a JACK server) take this process's time and the machine's, which the window's start
// needs more: the thread begins when its owner says so (begin(): the window has been drawn), or
// at its begin limit should that never come. Closed before it began, it opens nothing: what
// waited in the queue never sounded anywhere.
//
// Should the destination go away (its server stops, its audio ends), the thread lets it go
// and asks the provider for a new one at once and then about once a second, until one opens;
// messages posted meanwhile are dropped. The new destination plays the last instrument chosen.
// From then on it also asks the provider about once a second whether the destination opened
// first is back, and moves back to it when it is.
//
// A note that would come out more than kLateLimit after it was posted (the destination still
// opening, or busy loading an instrument) is dropped, and its release with it: played that
// late, notes come out all at once. Everything else (the instrument chosen first of all) is
// passed on however late.
class MapperThread {
public:
    using Clock = std::chrono::steady_clock;
    // The clock messages are stamped with as they are posted, read on any thread.
    using Now = Clock::time_point (*)();

    // Room for the largest burst the program sends without pause, should the thread not get to
    // run meanwhile: a playback whose whole take (10000 lines) falls due at once, then its 128
    // note-offs; or a few seconds of the busiest playing.
    static constexpr std::size_t kQueueCapacity = 16384;
    // How long closing waits for the thread, which may still be opening the destination.
    static constexpr std::chrono::milliseconds kCloseLimit{2500};
    // How often the thread, idle, looks whether its destination is still there.
    static constexpr std::chrono::milliseconds kWatchInterval{500};
    // How long after one look at the system for a new destination the next may begin.
    static constexpr std::chrono::milliseconds kLookInterval{1000};
    // How late a note may still be played.
    static constexpr std::chrono::milliseconds kLateLimit{100};

    // Starts the thread, which opens `provider`'s destination once begun, or `beginLimit` after
    // now (never without one); the provider must outlive it.
    MapperThread(MidiBackendProvider& provider, std::optional<std::chrono::milliseconds> beginLimit,
                 Now now = &Clock::now);
    ~MapperThread();
    MapperThread(const MapperThread&) = delete;
    MapperThread& operator=(const MapperThread&) = delete;

    // The thread may look at the system and open the destination. Never waits.
    void begin();

    // Never waits: false when the queue is full or closing has begun, and the message is
    // dropped.
    bool post(std::uint32_t packed);

    // Waits until every message posted so far has been passed on to the destination (or
    // dropped, without one), at most `limit`; false when that did not happen in time, the
    // destination still opening or stuck. For tests and benchmarks, which read what arrived.
    bool flush(std::chrono::milliseconds limit);

    // Passes on what is queued, ends the sounding notes and closes the destination, waiting
    // at most kCloseLimit for that. A thread that is not done by then is left to itself.
    void close();

private:
    class Queue;
    struct Posted {
        std::uint32_t packed;
        Clock::time_point at;
    };
    static void run(std::shared_ptr<Queue> queue, MidiBackendProvider& provider,
                    std::optional<std::chrono::milliseconds> beginLimit);

    std::shared_ptr<Queue> m_queue;
    std::thread m_thread;
};

}  // namespace tonkelin
