/*
 * Runs an X server of its own and acts on it as a client. start() brings the server up, connects
 * and subscribes to the root window's events; waitForMap() then reads from the same event queue
 * that drain() empties. Everything but stop() needs the connection that a successful start()
 * leaves behind.
 */
#include "bench/x_display.h"

#include <poll.h>
#include <unistd.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

namespace tonkelin::bench {

XDisplay::~XDisplay() {
    stop();
}

void XDisplay::stop() {
    // A connection that failed must still be disconnected to be freed. Clearing the pointer lets
    // the destructor call stop() again after an explicit one.
    if (m_connection) xcb_disconnect(m_connection);
    m_connection = nullptr;
    m_server.stop();
}

// Display numbers run from 700 to 899: process 4321 gets 700 + 121 = 821.
bool XDisplay::start(const std::string& size, std::string* error) {
    // Displays of their own, away from the tests' (300 and on).
    if (!m_server.start(700 + getpid() % 200, QString::fromStdString(size)))
        return *error = "Xvfb does not start", false;
    const std::string display = m_server.display().toStdString();
    setenv("DISPLAY", display.c_str(), 1);
    m_connection = xcb_connect(display.c_str(), nullptr);
    // xcb_connect does not return null on failure, so the connection itself is asked.
    if (xcb_connection_has_error(m_connection)) return *error = "no X connection", false;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // Reports the mapping of the root's direct children; without it waitForMap() would see
    // nothing.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
    return true;
}

std::optional<XDisplay::Mapped> XDisplay::waitForMap(int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        // The queue is emptied before poll(), because events xcb has already read no longer make
        // the socket readable.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const auto at = Clock::now();
            // The top bit only marks events sent by another client.
            const bool map = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const auto* notify = reinterpret_cast<xcb_map_notify_event_t*>(event);
            // Menus and tooltips usually set override_redirect, so they do not count as the
            // program's window.
            const bool topLevel = map && notify->event == m_root && !notify->override_redirect;
            const xcb_window_t window = notify->window;
            std::free(event);
            if (topLevel) return Mapped{window, at};
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        pollfd wait{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        // With 0.4 ms left the cast gives 0, which would spin, and a negative value would wait
        // without limit; hence at least 1.
        poll(&wait, 1, int(std::max<long>(1, left.count())));
    }
    return std::nullopt;
}

xcb_atom_t XDisplay::atom(const char* name) {
    auto cookie = xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

void XDisplay::close(xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // An empty event mask delivers the message to the client that created the window.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(m_connection);
}

void XDisplay::key(std::uint8_t keycode, bool down) {
    xcb_test_fake_input(m_connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode,
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_connection);
}

std::uint8_t XDisplay::keycodeOf(std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    // Key codes 8 to 255 give 248, which still fits the request's 8-bit count.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto cookie = xcb_get_keyboard_mapping(m_connection, setup->min_keycode, std::uint8_t(count));
    xcb_get_keyboard_mapping_reply_t* reply =
        xcb_get_keyboard_mapping_reply(m_connection, cookie, nullptr);
    if (!reply) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    std::uint8_t found = 0;
    for (int i = 0; i < count && !found; ++i) {
        // Each key code has a row of keysyms, the first being the unmodified one. With 7 per row
        // and a minimum of 8, i = 30 reads syms[210] and means key code 38.
        if (syms[i * reply->keysyms_per_keycode] == keysym)
            found = std::uint8_t(setup->min_keycode + i);
    }
    std::free(reply);
    return found;
}

void XDisplay::focus(xcb_window_t window) {
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

void XDisplay::focusNothing() {
    // Without a focus window the server discards key events until a focus is set again.
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

void XDisplay::movePointer(std::int16_t x, std::int16_t y) {
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, x, y, 0);
    xcb_flush(m_connection);
}

// Clears maps left from an earlier window, which waitForMap() would otherwise return at once.
void XDisplay::drain() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) std::free(event);
}

}  // namespace tonkelin::bench
