#pragma once

class QObject;

namespace tonkelin {

// What the input router asks of the window: which on-screen key an event's receiver is, and
// whether a modal box of the program (the take limit's message) is open. The window
// implements it.
class InputView {
public:
    virtual ~InputView() = default;

    // The on-screen key 0..47 that receiver is, or -1 for any other object.
    virtual int keyIndexOf(const QObject* receiver) const = 0;
    // True while a modal box is open: it has taken the mouse from the key that was pressed.
    virtual bool modalBoxOpen() const = 0;
};

}  // namespace tonkelin
