#include "platform/desktop/x11_window_centring.h"

namespace tonkelin {

bool x11ShowCentred(QWidget&) {
    return false;
}

}  // namespace tonkelin
