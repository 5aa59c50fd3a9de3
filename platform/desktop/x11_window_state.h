#pragma once

#include <cstdint>

namespace tonkelin {

// Asks the X11 window manager to keep the window above others, or to stop doing so.
// Returns false when there is no X11 connection.
bool x11SetAbove(std::uintptr_t window, bool above);

}  // namespace tonkelin
