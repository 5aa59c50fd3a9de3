#pragma once

#include <Qt>
#include <cstdint>

namespace tonkelin {

// Shift/Ctrl/Alt in the 1/2/4 form that the key and mouse handlers receive.
inline std::int16_t shiftFlags(Qt::KeyboardModifiers modifiers) {
    std::int16_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= 1;
    if (modifiers & Qt::ControlModifier) flags |= 2;
    if (modifiers & Qt::AltModifier) flags |= 4;
    return flags;
}

// A mouse button as the mouse handlers receive it: 1 left, 2 right, 4 middle.
inline std::int16_t mouseButtonCode(Qt::MouseButton button) {
    switch (button) {
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 1;
    }
}

}  // namespace tonkelin
