#pragma once

class QWidget;

namespace tonkelin {

// Shows a window that has not been shown before with the whole window, frame included, in the
// middle of its screen, and keeps it there until the user moves it.
//
// Where an X11 window manager runs, it puts the frame around the window. One that tells its
// frame before the window is shown (_NET_REQUEST_FRAME_EXTENTS) is given a fifth of a second
// to do so: the window is shown once it has, centred in that frame, or at the end of that
// time, centred without it. The window is then moved once more, frame and all, when the window
// manager has framed it with a frame that it did not tell in time (or told otherwise), unless
// the window is no longer where the program put it: a window the user has moved is never moved
// again. Nothing here waits: each step answers an X event or the time limit, so the window's
// thread goes on with its events meanwhile, and the window may be shown after this returns.
// Without a window manager, and elsewhere than X11, the window itself is centred and shown at
// once.
void showCentred(QWidget& window);

}  // namespace tonkelin
