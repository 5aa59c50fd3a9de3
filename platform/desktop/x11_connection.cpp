/*
 * Gives access to the toolkit's xcb connection and to basic lookups on it; x11Atom() waits for the
 * server's answer.
 */
#include "platform/desktop/x11_connection.h"

#include <QGuiApplication>
#include <cstring>

namespace tonkelin {

xcb_connection_t* x11Connection() {
    // qGuiApp is null while no application object exists.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t x11Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_screen_t* x11RootScreen(xcb_connection_t* c) {
    // The iterator starts at the first screen, whichever one the display name selects.
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

}  // namespace tonkelin
