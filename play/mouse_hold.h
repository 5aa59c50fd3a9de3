#pragma once

#include <QObject>
#include <array>

class QMouseEvent;

namespace tonkelin {

class InputView;
class MousePlayer;

// Gives the on-screen keys their mouse presses and releases. A button's release belongs to
// the key it went down on, wherever the pointer is. A modal message box opened by the press
// takes the toolkit's record of the pressed widget away, and the box swallows or takes the
// release for itself: such a release stops the note at once, and the key and the staff are
// shown released with the first mouse event after the box has gone, once the press that
// opened it has been handled in full.
class MouseHold : public QObject {
    Q_OBJECT
public:
    // view tells whether a modal box is open.
    MouseHold(MousePlayer& player, const InputView& view);

    // A mouse event on its way to receiver, which is on-screen key `key`, or no key (-1).
    // True when the event has been played and goes no further.
    bool filter(QObject* receiver, QMouseEvent& event, int key);

private:
    static constexpr int kButtons = 5;
    static constexpr int kNoKey = -1;
    static int slot(Qt::MouseButton button);
    // The button came up while its key was held: the key is released.
    void buttonUp(int slot);

    MousePlayer& m_player;
    const InputView& m_view;
    std::array<int, kButtons> m_holder;
    // Keys whose release came while a box was open, still to be shown released.
    std::array<int, kButtons> m_toShow;
};

}  // namespace tonkelin
