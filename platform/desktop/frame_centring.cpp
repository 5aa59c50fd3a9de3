#include "platform/desktop/frame_centring.h"

#include <cmath>
#include <cstdlib>

namespace tonkelin {

namespace {

// The toolkit places a window only to the pixel, and a frame told in its own pixels is rounded
// at other scales: a window this close to the centre is centred.
constexpr int kCentredWithin = 1;
// A window manager may put the window a pixel or two off the place asked, by its own rounding
// of a border or gravity (fluxbox does, while it is still starting): that is still the place
// the program chose. A user's drag moves it further before the window manager follows.
constexpr int kAskedWithin = 2;

bool near(const QPoint& a, const QPoint& b, int within) {
    const QPoint off = a - b;
    return std::abs(off.x()) <= within && std::abs(off.y()) <= within;
}

}  // namespace

QPoint centredInFrame(const QRect& screen, const QSize& window, const QMargins& frame) {
    const QSize whole = window.grownBy(frame);
    return {screen.x() + (screen.width() - whole.width()) / 2 + frame.left(),
            screen.y() + (screen.height() - whole.height()) / 2 + frame.top()};
}

QMargins inToolkitPixels(const QMargins& device, qreal ratio) {
    const auto scaled = [ratio](int pixels) { return int(std::lround(pixels / ratio)); };
    return {scaled(device.left()), scaled(device.top()), scaled(device.right()),
            scaled(device.bottom())};
}

FrameCentring::FrameCentring(const QRect& screen, const QSize& window, const QPoint& asked)
    : m_screen(screen), m_window(window), m_asked(asked) {}

std::optional<QPoint> FrameCentring::observe(const QPoint& at,
                                             const std::optional<QMargins>& frame) {
    if (m_done) return std::nullopt;
    if (!near(at, m_asked, kAskedWithin)) {
        m_done = true;
        return std::nullopt;
    }
    if (!frame) return std::nullopt;
    const QPoint centred = centredInFrame(m_screen, m_window, *frame);
    // Already centred: the frame told before the window was shown was the right one. A frame
    // told again later may still call for the move.
    if (near(centred, at, kCentredWithin)) return std::nullopt;
    m_done = true;
    return centred;
}

}  // namespace tonkelin
