#include "platform/input/x11_keyboard.h"

namespace tonkelin {

bool x11UseDetectableAutoRepeat() {
    return false;
}

}  // namespace tonkelin
