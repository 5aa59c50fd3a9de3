#pragma once

namespace tonkelin {

// The window's controls that the recorder enables and disables.
enum class TransportControl {
    Check1,  // bass clef
    Check2,  // flats
    Record,  // Command2(0)
    Stop,    // Command2(1)
    Play,    // Command2(2)
    Check3,  // always on top
    Combo1,  // instrument list
};

// What the recorder needs of the screen. The window implements it.
class TransportView {
public:
    virtual ~TransportView() = default;

    virtual void setControlEnabled(TransportControl control, bool enabled) = 0;
    // The focus step that ends every click of a transport button: the first key takes the
    // keyboard focus, so that the computer keys play.
    virtual void giveFocusToFirstKey() = 0;
    // The take limit's modal message; returns once the user has closed it.
    virtual void showTakeLimitMessage() = 0;
};

}  // namespace tonkelin
