#pragma once

#include <QObject>

#include "platform/input/key_translation.h"
#include "play/mouse_hold.h"

class QGuiApplication;
class QKeyEvent;

namespace tonkelin {

class InputView;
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
//
// The window tells which object is which on-screen key. Key events are translated by the
// scan codes of the platform the router was made on.
class InputRouter : public QObject {
    Q_OBJECT
public:
    InputRouter(const InputView& view, KeyboardPlayer& keyboard, MousePlayer& mouse);

    // Watches the application's key and mouse events and its activation.
    void watch(QGuiApplication& application);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    void keyEvent(QObject* receiver, const QKeyEvent& event);
    void applicationStateChanged(Qt::ApplicationState state);

    const InputView& m_view;
    KeyboardPlayer& m_keyboard;
    // What the platform's key events carry, asked once: the platform stays for the run.
    const ScanCodes m_scanCodes;
    MouseHold m_mouse;
};

}  // namespace tonkelin
