#pragma once

#include "app/application_id.h"

class QApplication;

namespace tonkelin {

// Under Wayland with XWayland at hand, run on X11, where a window may be centred and kept on
// top. Must run before the application object exists; an explicit platform choice wins.
void preferX11UnderWayland();

// Names and desktop integration of the application object.
void setUpApplication(QApplication& application);

}  // namespace tonkelin
