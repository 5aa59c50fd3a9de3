#include "platform/desktop/x11_window_state.h"

namespace tonkelin {

bool x11SetAbove(std::uintptr_t, bool) {
    return false;
}

}  // namespace tonkelin
