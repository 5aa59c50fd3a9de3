#pragma once

namespace tonkelin {

// Whether the user can play right now: the program's window is active or under the pointer,
// or a take plays back. The app says so; the platform keeps its audio ready for a key only
// then, and lets it rest otherwise.
class PlayPresence {
public:
    virtual ~PlayPresence() = default;
    // On the window's thread, whenever it changes. Returns at once: it waits on no system
    // service.
    virtual void setUserCanPlay(bool canPlay) = 0;
};

}  // namespace tonkelin
