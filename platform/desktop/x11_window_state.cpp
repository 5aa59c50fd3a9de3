#include "platform/desktop/x11_window_state.h"

#include "platform/desktop/x11_connection.h"

namespace tonkelin {

bool x11SetAbove(std::uintptr_t window, bool above) {
    xcb_connection_t* c = x11Connection();
    if (!c) return false;
    const xcb_atom_t state = x11Atom(c, "_NET_WM_STATE");
    const xcb_atom_t stateAbove = x11Atom(c, "_NET_WM_STATE_ABOVE");
    if (state == XCB_ATOM_NONE || stateAbove == XCB_ATOM_NONE || !x11RootScreen(c)) return false;
    // _NET_WM_STATE_ADD (1) or _NET_WM_STATE_REMOVE (0), from a normal application (1).
    x11SendToWindowManager(c, static_cast<xcb_window_t>(window), state,
                           {above ? 1u : 0u, stateAbove, 0u, 1u});
    return true;
}

}  // namespace tonkelin
