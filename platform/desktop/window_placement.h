#pragma once

#include <QMargins>
#include <cstdint>
#include <optional>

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

// The frame the window manager will put around a window that is not shown yet, in the
// toolkit's pixels: none where there is no window manager, nothing where one runs but has
// not said (the frame is known only once the window is shown).
std::optional<QMargins> expectedFrameMargins(HWND window);

// Centres the whole window once more when the window manager has framed it, if it did not tell
// its frame in time (or told another) and the window has not been moved by then; never after
// the user has moved it. Call when the window is placed, before it is first shown.
void centreOnceFramed(HWND window);

}  // namespace tonkelin
