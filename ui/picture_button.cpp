#include "ui/picture_button.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tonkelin {

namespace {

// The greyed picture of a disabled button: dark pixels become a grey relief, the rest is
// the button face.
QImage disabledVersion(const QImage& picture) {
    QImage out = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb ground = picture.pixel(0, 0);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            if (c == ground) continue;
            const int grey = qGray(c);
            out.setPixel(x, y, grey < 160 ? qRgb(128, 128, 128) : qRgb(224, 224, 224));
        }
    }
    return out;
}

}  // namespace

PictureButton::PictureButton(const Artwork& picture, bool checkable, QWidget* parent)
    : QPushButton(parent),
      m_picture(picture),
      m_disabledPicture(disabledVersion(picture.at1x()), disabledVersion(picture.at2x())) {
    setCheckable(checkable);
    setFocusPolicy(Qt::StrongFocus);
}

void PictureButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, option);

    const QRect face = rect().adjusted(2, 2, -2, -2);
    p.setClipRect(face);
    const Artwork& picture = isEnabled() ? m_picture : m_disabledPicture;
    const QSize size = picture.at1x().size();
    QPoint origin((width() - size.width()) / 2, (height() - size.height()) / 2);
    if (isDown() || isChecked()) origin += QPoint(1, 1);
    picture.draw(p, origin);
    if (hasFocus()) {
        p.setClipping(false);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}

}  // namespace tonkelin
