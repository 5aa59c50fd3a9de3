#include "tests/support/fake_window_placement.h"

namespace tonkelin::test {

bool FakeWindowPlacement::SetWindowPos(HWND, std::intptr_t insertAfter, int x, int y, int cx,
                                       int cy, unsigned flags) {
    calls.push_back({insertAfter, QRect(x, y, cx, cy), flags});
    return true;
}

}  // namespace tonkelin::test
