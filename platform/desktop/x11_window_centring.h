#pragma once

class QWidget;

namespace tonkelin {

// showCentred on X11: shows `window`, not shown yet, centred in the frame its window manager
// tells, and moves it once when the window manager frames it otherwise (FrameCentring). It
// reads the events the toolkit receives and waits for nothing; it ends with the window, or
// once the window has been moved. A window manager that starts after the window was shown
// frames it all the same. Returns false, doing nothing, without X11.
bool x11ShowCentred(QWidget& window);

}  // namespace tonkelin
