/*
 * Helpers for talking to the X server over the toolkit's own connection: looking up atoms, reading
 * properties and sending requests to the window manager. The connection belongs to Qt, so nothing
 * here closes it.
 */
#include "platform/desktop/x11_connection.h"

#include <QGuiApplication>
#include <cstring>

namespace tonkelin {

xcb_connection_t* x11Connection() {
    // Null without an application object or when Qt runs on another platform than X11.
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
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

std::vector<std::uint32_t> x11Property32(xcb_connection_t* c, xcb_window_t window,
                                         xcb_atom_t property, xcb_atom_t type) {
    // The length counts 32-bit units, so at most 1024 items are read.
    xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, window, property, type, 0, 1024);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    // A missing property is reported with format 0 and so gives an empty list.
    if (!reply || reply->format != 32) return {};
    const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes here: 16 bytes make 4 items.
    return {items, items + xcb_get_property_value_length(reply.get()) / 4};
}

void x11SendToWindowManager(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type,
                            std::initializer_list<std::uint32_t> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    int i = 0;
    // The message holds five items, so `data` may have no more; those not given stay 0.
    for (std::uint32_t item : data) event.data.data32[i++] = item;
    // Sent to the root with these masks, the event reaches the window manager, which selects them
    // there.
    xcb_send_event(c, 0, x11RootScreen(c)->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

}  // namespace tonkelin
