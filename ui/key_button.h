#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tonkelin {

// One key of the on-screen keyboard: a flat button that shows its background colour and an
// optional caption, and a focus mark while it has the keyboard focus. It takes the key events
// that reach it and plays nothing itself: playing watches the keys' events from outside.
class KeyButton : public QWidget {
    Q_OBJECT
public:
    KeyButton(int index, QWidget* parent);

    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor& colour);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QColor m_backColor;
    QString m_caption;
};

// The caption's lines on a key of the given inner width: each line as many characters as fit.
QStringList wrapCaption(const QString& caption, const QFontMetrics& metrics, int width);

}  // namespace tonkelin
