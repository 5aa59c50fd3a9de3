#include "platform/display/start_up_shown.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <memory>

namespace tonkelin {

namespace {

// A window made visible that the screen has not drawn yet.
bool windowAwaitingTheScreen() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [](const QWindow* window) {
        return window->isVisible() && !window->isExposed();
    });
}

// Waits for the windows to be drawn: each expose is looked at once the toolkit has handled it
// (drawn the window), after the events at hand.
class ExposeWatch final : public QObject {
public:
    explicit ExposeWatch(std::function<void()> then) : m_then(std::move(then)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && qobject_cast<QWindow*>(watched) != nullptr)
            QMetaObject::invokeMethod(this, &ExposeWatch::look, Qt::QueuedConnection);
        return false;
    }

    // Also the first look, as the loop first runs.
    void look() {
        if (!m_then || windowAwaitingTheScreen()) return;
        std::function<void()> then = std::move(m_then);
        m_then = nullptr;
        deleteLater();
        then();
    }

private:
    std::function<void()> m_then;
};

}  // namespace

void whenStartUpShown(std::function<void()> then) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || application->thread() != QThread::currentThread()) {
        then();
        return;
    }
    QPointer<ExposeWatch> watch = new ExposeWatch(std::move(then));
    const auto firstLook = [watch] {
        if (watch) watch->look();
    };
    // The application's own loop, as it is first about to wait: the toolkit has sent off what
    // the windows asked for.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, watch, firstLook,
                         Qt::SingleShotConnection);
    }
    // A loop that never waits handles posted events all the same.
    QMetaObject::invokeMethod(watch, firstLook, Qt::QueuedConnection);
}

}  // namespace tonkelin
