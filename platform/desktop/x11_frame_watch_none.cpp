#include "platform/desktop/x11_frame_watch.h"

namespace tonkelin {

void x11CentreOnceFramed(QWidget*) {}

}  // namespace tonkelin
