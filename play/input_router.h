#pragma once

#include <QObject>
#include <array>

#include "play/mouse_hold.h"
#include "ui/layout.h"

class QGuiApplication;
class QKeyEvent;
class QWidget;

namespace tonkelin {

class KeyboardPlayer;
class MousePlayer;

// The one way in for playing: the program's key and mouse events become the players' calls.
//
// Keys: the key-downs and key-ups of the focused key button go to the keyboard player with
// their virtual-key code. X11 repeats a held key as release-press pairs; the releases are
// dropped, so a held key repeats as key-downs only and stays held. A key-up that reaches any
// other widget of the program (the always-on-top button, the instrument list, the take
// limit's message box) still releases its key if it is held, and when the program stops
// being the active application every held key is released as by its key-up. Key-downs
// elsewhere are left alone: only a focused key button plays.
//
// Mouse: the buttons go to the key they went down on (MouseHold).
class InputRouter : public QObject {
    Q_OBJECT
public:
    // keys: the on-screen keys Command1(0..47), by index.
    InputRouter(const std::array<QWidget*, kKeyCount>& keys, KeyboardPlayer& keyboard,
                MousePlayer& mouse);

    // Watches the application's key and mouse events and its activation.
    void watch(QGuiApplication& application);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    int keyIndexOf(const QObject* object) const;
    void keyEvent(QObject* receiver, const QKeyEvent& event);
    void applicationStateChanged(Qt::ApplicationState state);

    std::array<QWidget*, kKeyCount> m_keys;
    KeyboardPlayer& m_keyboard;
    MouseHold m_mouse;
};

}  // namespace tonkelin
