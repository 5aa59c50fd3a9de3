#include "platform/desktop/x11_window_state.h"

#include "platform/desktop/x11_connection.h"

#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <initializer_list>
#include <vector>

namespace tonkelin {

namespace {

// The 32-bit items of a window's property (atoms, cardinals or window ids).
std::vector<std::uint32_t> property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type) {
    xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, window, property, type, 0, 1024);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {items, items + xcb_get_property_value_length(reply.get()) / 4};
}

bool contains(const std::vector<std::uint32_t>& items, std::uint32_t item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// An EWMH request to the window manager about `window`, as a normal application sends it.
void sendToWindowManager(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type,
                         std::initializer_list<std::uint32_t> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    int i = 0;
    for (std::uint32_t item : data) event.data.data32[i++] = item;
    xcb_send_event(c, 0, x11RootScreen(c)->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

}  // namespace

bool x11SetAbove(std::uintptr_t window, bool above) {
    xcb_connection_t* c = x11Connection();
    if (!c) return false;
    const xcb_atom_t state = x11Atom(c, "_NET_WM_STATE");
    const xcb_atom_t stateAbove = x11Atom(c, "_NET_WM_STATE_ABOVE");
    if (state == XCB_ATOM_NONE || stateAbove == XCB_ATOM_NONE || !x11RootScreen(c)) return false;
    // _NET_WM_STATE_ADD (1) or _NET_WM_STATE_REMOVE (0), from a normal application (1).
    sendToWindowManager(c, static_cast<xcb_window_t>(window), state,
                        {above ? 1u : 0u, stateAbove, 0u, 1u});
    return true;
}

FrameAnswer x11FrameExtents(std::uintptr_t window, int timeoutMs) {
    xcb_connection_t* c = x11Connection();
    xcb_screen_t* screen = c ? x11RootScreen(c) : nullptr;
    if (!screen) return {};
    const xcb_atom_t supported = x11Atom(c, "_NET_SUPPORTED");
    const xcb_atom_t request = x11Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = x11Atom(c, "_NET_FRAME_EXTENTS");
    const xcb_atom_t check = x11Atom(c, "_NET_SUPPORTING_WM_CHECK");
    // A window manager runs when the root names its check window; it answers the request
    // only if it lists it among what it supports.
    if (property32(c, screen->root, check, XCB_ATOM_WINDOW).empty()) return {};
    FrameAnswer answer{true, std::nullopt};
    if (!contains(property32(c, screen->root, supported, XCB_ATOM_ATOM), request)) return answer;

    const auto id = static_cast<xcb_window_t>(window);
    sendToWindowManager(c, id, request, {});
    // The answer is the property set on the window; it comes within a round trip of the
    // window manager's.
    QElapsedTimer clock;
    clock.start();
    do {
        const std::vector<std::uint32_t> widths = property32(c, id, extents, XCB_ATOM_CARDINAL);
        if (widths.size() == 4) {
            answer.extents =
                FrameExtents{int(widths[0]), int(widths[1]), int(widths[2]), int(widths[3])};
            return answer;
        }
        QThread::usleep(500);
    } while (clock.elapsed() < timeoutMs);
    return answer;
}

}  // namespace tonkelin
