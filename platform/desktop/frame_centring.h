#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace tonkelin {

// Where the window's own rectangle goes so that, with `frame` around it, the whole window sits
// in the middle of `screen`.
QPoint centredInFrame(const QRect& screen, const QSize& window, const QMargins& frame);

// A frame told in device pixels, in the toolkit's pixels at `ratio` device pixels to one of
// the toolkit's, each width rounded to the nearest.
QMargins inToolkitPixels(const QMargins& device, qreal ratio);

// The one move that centres the frame of a window placed before the window manager told its
// frame. All places are the window's own top-left corner on the screen, in device pixels, as
// the window manager reports them.
//
// The window is moved at most once, and only while the window manager still reports it where
// the program put it (give or take the window manager's rounding): a place the program did not
// ask for is the user's move (or the window
// manager's own choice), and from then on the window stays where it is.
class FrameCentring {
public:
    FrameCentring(const QRect& screen, const QSize& window, const QPoint& asked);

    // The window manager reports the window at `at`, with the frame it has told, if it has.
    // Returns where the window is to be moved, if anywhere.
    std::optional<QPoint> observe(const QPoint& at, const std::optional<QMargins>& frame);
    // Nothing more will be asked of the window: it was moved, or someone else moved it.
    bool done() const { return m_done; }

private:
    QRect m_screen;
    QSize m_window;
    QPoint m_asked;
    bool m_done = false;
};

}  // namespace tonkelin
