#pragma once

#include <QImage>
#include <QPoint>
#include <QStringView>

class QPainter;

namespace tonkelin {

// One of the program's pictures in the two densities the artwork tool draws: 1x, and 2x for
// high-density screens. The 2x image has a device pixel ratio of 2, so both cover the same
// area of the window.
class Artwork {
public:
    Artwork() = default;
    Artwork(QImage at1x, QImage at2x);

    // The picture `name` from the program's resources, "name.png" and "name@2x.png", both as
    // QImage::Format_RGB32.
    static Artwork load(QStringView name);

    const QImage& at1x() const { return m_at1x; }
    const QImage& at2x() const { return m_at2x; }

    void draw(QPainter& painter, QPoint origin) const { draw(painter, origin, m_at1x, m_at2x); }

    // Draws a picture given at 1x and at 2x with its top-left corner at `origin`: on a screen
    // of device pixel ratio 1 the 1x image pixel for pixel, at 2 the 2x one pixel for pixel,
    // at any other ratio (1.5, say) the 2x image scaled smoothly by the painter, its corner on
    // the nearest device pixel.
    static void draw(QPainter& painter, QPoint origin, const QImage& at1x, const QImage& at2x);

private:
    QImage m_at1x;
    QImage m_at2x;
};

}  // namespace tonkelin
