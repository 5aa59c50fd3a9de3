#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

#include "platform/play_presence.h"

namespace tonkelin {

// The PlayPresence of the system's MIDI mapper, which the destination it opens may follow:
// the latest word from the window, and a wake-up for each follower when it changes. A
// follower's wake-up must return at once (signal its own thread); it is called on the
// window's thread.
class PlayPresenceSignal final : public PlayPresence {
public:
    void setUserCanPlay(bool canPlay) override;
    // Until the window has said otherwise, the user can play.
    bool userCanPlay() const { return m_canPlay.load(); }

    // Calls `wake` after each change from now on, until unwatch(); returns the watch's id.
    int watch(std::function<void()> wake);
    void unwatch(int id);

private:
    std::atomic<bool> m_canPlay{true};
    // Held only to add, remove or call wake-ups, none of which waits.
    std::mutex m_mutex;
    std::map<int, std::function<void()>> m_wakes;
    int m_nextId = 0;
};

}  // namespace tonkelin
