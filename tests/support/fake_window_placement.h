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
    bool isTopmost(HWND) const override { return m_topmost; }

    std::vector<Call> calls;

private:
    bool m_topmost = false;
};

}  // namespace tonkelin::test
