#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

namespace tonkelin {

// An X11 reply, freed as xcb asks.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// The toolkit's own connection to the X server, or null when it runs on another platform.
xcb_connection_t* x11Connection();
// The atom of that name (XCB_ATOM_NONE when the server does not answer).
xcb_atom_t x11Atom(xcb_connection_t* c, const char* name);
xcb_screen_t* x11RootScreen(xcb_connection_t* c);

// The 32-bit items of a window's property (atoms, cardinals or window ids); none when it is
// not set or of another kind.
std::vector<std::uint32_t> x11Property32(xcb_connection_t* c, xcb_window_t window,
                                         xcb_atom_t property, xcb_atom_t type);

// An EWMH request to the window manager about `window`, as a normal application sends it.
void x11SendToWindowManager(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type,
                            std::initializer_list<std::uint32_t> data);

}  // namespace tonkelin
