#pragma once

#include <cstdint>
#include <optional>

namespace tonkelin {

// The widths of the window manager's frame around a window, in device pixels.
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// Asks the X11 window manager to keep the window above others, or to stop doing so.
// Returns false when there is no X11 connection.
bool x11SetAbove(std::uintptr_t window, bool above);

// What the window manager says of the frame it will put around a window that is not shown
// yet: whether one runs, and the frame if it told within `timeoutMs`.
struct FrameAnswer {
    bool windowManager = false;
    std::optional<FrameExtents> extents;
};
FrameAnswer x11FrameExtents(std::uintptr_t window, int timeoutMs);

}  // namespace tonkelin
