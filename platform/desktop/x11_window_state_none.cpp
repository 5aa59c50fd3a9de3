#include "platform/desktop/x11_window_state.h"

namespace tonkelin {

bool x11SetAbove(std::uintptr_t, bool) {
    return false;
}

FrameAnswer x11FrameExtents(std::uintptr_t, int) {
    return {};
}

}  // namespace tonkelin
