#include "platform/desktop/x11_window_centring.h"

namespace tonkelin {

void x11CentreOnceFramed(QWidget*) {}

}  // namespace tonkelin
