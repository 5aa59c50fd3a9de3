#include "platform/desktop/frame_centring.h"

#include <cstdlib>

namespace tonkelin {

namespace {

// The toolkit places a window only to the pixel, and a frame told in its own pixels is rounded
// at other scales: a window this close to the centre is centred.
constexpr int kCentredWithin = 1;

}  // namespace

QPoint centredInFrame(const QRect& screen, const QSize& window, const QMargins& frame) {
    const QSize whole = window.grownBy(frame);
    return {screen.x() + (screen.width() - whole.width()) / 2 + frame.left(),
            screen.y() + (screen.height() - whole.height()) / 2 + frame.top()};
}

FrameCentring::FrameCentring(const QRect& screen, const QSize& window, const QPoint& asked)
    : m_screen(screen), m_window(window), m_asked(asked) {}

std::optional<QPoint> FrameCentring::observe(const QPoint& at,
                                             const std::optional<QMargins>& frame) {
    if (m_done) return std::nullopt;
    if (at != m_asked) {
        m_done = true;
        return std::nullopt;
    }
    if (!frame) return std::nullopt;
    const QPoint centred = centredInFrame(m_screen, m_window, *frame);
    const QPoint off = centred - at;
    // Already centred: the frame told before the window was shown was the right one. A frame
    // told again later may still call for the move.
    if (std::abs(off.x()) <= kCentredWithin && std::abs(off.y()) <= kCentredWithin)
        return std::nullopt;
    m_done = true;
    return centred;
}

}  // namespace tonkelin
