#include "play/input_router.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/input/x11_keyboard.h"
#include "play/handler_arguments.h"
#include "play/input_view.h"
#include "play/keyboard_player.h"

namespace tonkelin {

InputRouter::InputRouter(const InputView& view, KeyboardPlayer& keyboard, MousePlayer& mouse)
    : m_view(view), m_keyboard(keyboard), m_scanCodes(platformScanCodes()), m_mouse(mouse, view) {}

void InputRouter::watch(QGuiApplication& application) {
    // A held key repeats as presses only where the X server allows it; the releases of the
    // release-press pairs are dropped all the same.
    x11UseDetectableAutoRepeat();
    application.installEventFilter(this);
    connect(&application, &QGuiApplication::applicationStateChanged, this,
            &InputRouter::applicationStateChanged);
}

bool InputRouter::eventFilter(QObject* receiver, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // The window hands each key event on to its focus widget, where it is seen again.
            if (receiver->isWidgetType()) keyEvent(receiver, static_cast<QKeyEvent&>(*event));
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return m_mouse.filter(receiver, static_cast<QMouseEvent&>(*event),
                                  receiver->isWidgetType() ? m_view.keyIndexOf(receiver) : -1);
        default:
            return false;
    }
}

void InputRouter::keyEvent(QObject* receiver, const QKeyEvent& event) {
    const int index = m_view.keyIndexOf(receiver);
    std::int16_t code = virtualKeyFromEvent(event, m_scanCodes);
    const std::int16_t shift = shiftFlags(event.modifiers());
    if (event.type() == QEvent::KeyPress) {
        if (index >= 0) m_keyboard.Command1_KeyDown(static_cast<std::int16_t>(index), code, shift);
        return;
    }
    if (event.isAutoRepeat()) return;
    if (index >= 0)
        m_keyboard.Command1_KeyUp(static_cast<std::int16_t>(index), code, shift);
    else
        m_keyboard.releaseHeldKey(code);
}

void InputRouter::applicationStateChanged(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) m_keyboard.releaseAllHeldKeys();
}

}  // namespace tonkelin
