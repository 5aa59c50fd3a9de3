#pragma once

#include <cstdint>

class QWidget;

namespace tonkelin {

using HWND = QWidget*;
constexpr std::intptr_t HWND_TOPMOST = -1;
constexpr std::intptr_t HWND_NOTOPMOST = -2;

// Stand-in for the system call that moves a window and sets its place in the stacking order.
class WindowPlacement {
public:
    virtual ~WindowPlacement() = default;
    // insertAfter is HWND_TOPMOST or HWND_NOTOPMOST; x, y, cx, cy the outer rectangle in
    // pixels. Returns whether the window manager was asked.
    virtual bool SetWindowPos(HWND window, std::intptr_t insertAfter, int x, int y, int cx, int cy,
                              unsigned flags) = 0;
};

// The desktop's own: on X11 a request to the window manager that neither re-creates, hides
// nor moves the window; elsewhere the toolkit's stay-on-top flag.
class SystemWindowPlacement final : public WindowPlacement {
public:
    bool SetWindowPos(HWND window, std::intptr_t insertAfter, int x, int y, int cx, int cy,
                      unsigned flags) override;
};

}  // namespace tonkelin
