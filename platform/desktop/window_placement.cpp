#include "platform/desktop/window_placement.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cmath>

#include "platform/desktop/x11_window_centring.h"
#include "platform/desktop/x11_window_state.h"
#include "platform/log.h"

namespace tonkelin {

namespace {

// How long the window manager is given to tell its frame before the window is shown.
constexpr int kFrameExtentsTimeoutMs = 200;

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

std::optional<QMargins> expectedFrameMargins(HWND window) {
    if (!window || !onX11()) return QMargins{};
    const FrameAnswer answer = x11FrameExtents(window->winId(), kFrameExtentsTimeoutMs);
    if (!answer.windowManager) return QMargins{};
    if (!answer.extents) return std::nullopt;
    const FrameExtents* extents = &*answer.extents;
    const double ratio = window->devicePixelRatioF();
    const auto scaled = [ratio](int pixels) { return int(std::lround(pixels / ratio)); };
    qCDebug(lcTonkelin) << "window manager's frame" << extents->left << extents->right
                        << extents->top << extents->bottom;
    return QMargins{scaled(extents->left), scaled(extents->top), scaled(extents->right),
                    scaled(extents->bottom)};
}

void centreOnceFramed(HWND window) {
    if (window && onX11()) x11CentreOnceFramed(window);
}

}  // namespace tonkelin
