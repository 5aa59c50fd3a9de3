#include "ui/artwork.h"

#include <QPainter>
#include <QString>

#include <cmath>
#include <utility>

namespace tonkelin {

Artwork::Artwork(QImage at1x, QImage at2x) : m_at1x(std::move(at1x)), m_at2x(std::move(at2x)) {
    m_at1x.setDevicePixelRatio(1.0);
    m_at2x.setDevicePixelRatio(2.0);
}

Artwork Artwork::load(QStringView name) {
    const auto image = [name](QStringView suffix) {
        return QImage(QStringLiteral(":/tonkelin/%1%2.png").arg(name, suffix))
            .convertToFormat(QImage::Format_RGB32);
    };
    return Artwork(image(u""), image(u"@2x"));
}

void Artwork::draw(QPainter& painter, QPoint origin, const QImage& at1x, const QImage& at2x) {
    const qreal ratio = painter.device()->devicePixelRatioF();
    if (qFuzzyCompare(ratio, 1.0)) {
        painter.drawImage(origin, at1x);
        return;
    }
    if (qFuzzyCompare(ratio, 2.0)) {
        painter.drawImage(origin, at2x);
        return;
    }
    // Scaled after the picture is complete (the staff's heads are already ANDed in), so the
    // smoothing never reaches the AND.
    const QPointF corner(std::round(origin.x() * ratio) / ratio,
                         std::round(origin.y() * ratio) / ratio);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(corner, at2x);
    painter.restore();
}

}  // namespace tonkelin
