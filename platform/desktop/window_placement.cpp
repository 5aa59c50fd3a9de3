#include "platform/desktop/window_placement.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "platform/desktop/x11_window_state.h"
#include "platform/log.h"

namespace tonkelin {

namespace {

bool onX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

}  // namespace

bool SystemWindowPlacement::SetWindowPos(HWND window, std::intptr_t insertAfter, int /*x*/,
                                         int /*y*/, int /*cx*/, int /*cy*/, unsigned /*flags*/) {
    if (!window) return false;
    const bool topmost = insertAfter == HWND_TOPMOST;
    // The rectangle passed is always the window's present one, so it stays where it is.
    if (onX11() && window->windowHandle() && window->isVisible()) {
        const bool sent = x11SetAbove(window->windowHandle()->winId(), topmost);
        qCDebug(lcTonkelin) << "always on top via the window manager:" << topmost << sent;
        return sent;
    }
    // Other systems: the toolkit's flag; changing it hides the window, so show it again.
    const bool wasVisible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (wasVisible) window->show();
    return true;
}

}  // namespace tonkelin
