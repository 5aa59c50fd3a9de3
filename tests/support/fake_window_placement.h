#pragma once

#include <QRect>
#include <cstdint>
#include <vector>

#include "platform/desktop/window_placement.h"

namespace tonkelin::test {

// Records the placement requests instead of talking to a window manager.
class FakeWindowPlacement final : public WindowPlacement {
public:
    struct Call {
        std::intptr_t insertAfter;
        QRect rect;
        unsigned flags;
    };
    bool SetWindowPos(HWND window, std::intptr_t insertAfter, int x, int y, int cx, int cy,
                      unsigned flags) override;

    std::vector<Call> calls;
};

}  // namespace tonkelin::test
