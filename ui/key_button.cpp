#include "ui/key_button.h"

#include <QKeyEvent>
#include <QPainter>

#include "ui/layout.h"

namespace tonkelin {

QStringList wrapCaption(const QString& caption, const QFontMetrics& metrics, int width) {
    // A narrow key holds a character or two per line; full-width spaces take their room
    // like any other character, so the text moves down the key as it does on a button.
    QStringList lines;
    QString line;
    for (const QChar c : caption) {
        if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > width) {
            lines.append(line);
            line.clear();
        }
        line.append(c);
    }
    if (!line.isEmpty()) lines.append(line);
    return lines;
}

KeyButton::KeyButton(int index, QWidget* parent) : QWidget(parent), m_backColor(ownColour(index)) {
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(keyRect(index));
}

void KeyButton::setBackColor(const QColor& colour) {
    if (m_backColor == colour) return;
    m_backColor = colour;
    update();
}

void KeyButton::setCaption(const QString& caption) {
    if (m_caption == caption) return;
    m_caption = caption;
    update();
}

void KeyButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const QColor face = m_backColor;
    p.fillRect(r, face);

    // A raised button edge: light top and left, dark bottom and right.
    p.setPen(QColor(255, 255, 255));
    p.drawLine(r.topLeft(), r.topRight() - QPoint(1, 0));
    p.drawLine(r.topLeft(), r.bottomLeft() - QPoint(0, 1));
    p.setPen(QColor(64, 64, 64));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(QColor(128, 128, 128));
    p.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() - QPoint(1, 1));
    p.drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() - QPoint(1, 1));

    const QColor ink = face.lightness() < 128 ? Qt::white : Qt::black;
    if (!m_caption.isEmpty()) {
        p.setPen(ink);
        const QStringList lines = wrapCaption(m_caption, p.fontMetrics(), r.width() - 4);
        const int lineHeight = p.fontMetrics().height();
        int y = (r.height() - lineHeight * int(lines.size())) / 2;
        for (const QString& line : lines) {
            p.drawText(QRect(0, y, r.width(), lineHeight), Qt::AlignHCenter | Qt::AlignTop, line);
            y += lineHeight;
        }
    }
    if (hasFocus()) {
        QPen pen(ink, 1, Qt::DotLine);
        p.setPen(pen);
        p.drawRect(r.adjusted(3, 3, -4, -4));
    }
}

// Every key event that reaches a key is the keyboard's: none goes on to the window.
void KeyButton::keyPressEvent(QKeyEvent* event) {
    event->accept();
}

void KeyButton::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}

void KeyButton::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void KeyButton::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace tonkelin
