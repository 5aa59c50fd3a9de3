#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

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

}  // namespace tonkelin
