#pragma once

class QWidget;

namespace tonkelin {

// Watches the X11 window of `window`, placed by the program but not shown yet, until the window
// manager has framed it, and then centres the whole window once (FrameCentring), unless the
// window manager reports it moved first. The watch waits for nothing: it reads the events the
// toolkit receives, and ends with the window. A window manager that starts after the window
// was shown frames it all the same. Does nothing without X11.
void x11CentreOnceFramed(QWidget* window);

}  // namespace tonkelin
