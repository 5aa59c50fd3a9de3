#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace tonkelin {

// Calls `then` once, on the window's thread, after `window` has been drawn for the first time:
// its first paint is seen, and `then` runs once that paint (the window's and its children's,
// sent to the screen together) is done. Work that would compete with the window's start
// waits for it. A window that is never drawn never calls: the caller keeps a limit of its own.
class FirstPaintWatch final : public QObject {
public:
    FirstPaintWatch(QWidget& window, std::function<void()> then);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    std::function<void()> m_then;
};

}  // namespace tonkelin
