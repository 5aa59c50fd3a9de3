#include "app/first_paint_watch.h"

#include <QEvent>
#include <QWidget>

namespace tonkelin {

FirstPaintWatch::FirstPaintWatch(QWidget& window, std::function<void()> then)
    : m_window(window), m_then(std::move(then)) {
    m_window.installEventFilter(this);
}

bool FirstPaintWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_window && event->type() == QEvent::Paint && m_then) {
        m_window.removeEventFilter(this);
        // The paint is only beginning: the window's children and the flush to the screen
        // follow before the loop gets to posted calls.
        QMetaObject::invokeMethod(
            this,
            [this] {
                std::function<void()> then = std::move(m_then);
                m_then = nullptr;
                then();
            },
            Qt::QueuedConnection);
    }
    return false;
}

}  // namespace tonkelin
