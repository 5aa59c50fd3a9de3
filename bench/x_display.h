#pragma once

// An X server of the benchmark's own (the tests' Xvfb, no window manager) and a client of it
// that sees top-level windows appear and can press keys.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/xvfb_server.h"

namespace tonkelin::bench {

class XDisplay {
public:
    using Clock = std::chrono::steady_clock;
    struct Mapped {
        xcb_window_t window;
        Clock::time_point at;
    };

    ~XDisplay();
    // Starts Xvfb with a screen of `size` ("1280x800") and sets DISPLAY for this process and
    // the processes it starts.
    bool start(const std::string& size, std::string* error);
    // Disconnects and stops the X server (also done on destruction).
    void stop();

    // The next top-level window mapped, within `timeoutMs`; the moment its MapNotify arrived.
    std::optional<Mapped> waitForMap(int timeoutMs);
    // Asks the window to close, as a window manager's close button does.
    void close(xcb_window_t window);
    // Real key events through XTEST, by X key code.
    void key(std::uint8_t keycode, bool down);
    // The key code that gives `keysym` without modifiers, or 0.
    std::uint8_t keycodeOf(std::uint32_t keysym);
    void focus(xcb_window_t window);
    // No window has the keyboard: the one that had it is no longer active.
    void focusNothing();
    // The pointer to a point of the screen, through XTEST.
    void movePointer(std::int16_t x, std::int16_t y);
    void drain();

private:
    xcb_atom_t atom(const char* name);

    test::XvfbServer m_server;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
};

}  // namespace tonkelin::bench
