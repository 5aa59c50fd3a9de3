#include "platform/desktop/window_centring.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/desktop/frame_centring.h"
#include "platform/desktop/x11_window_centring.h"

namespace tonkelin {

void showCentred(QWidget& window) {
    if (x11ShowCentred(window)) return;
    // The toolkit knows no frame before the window is shown, and places the window's own
    // rectangle.
    if (QScreen* s = window.screen() ? window.screen() : QGuiApplication::primaryScreen())
        window.move(centredInFrame(s->geometry(), window.size(), QMargins{}));
    window.show();
}

}  // namespace tonkelin
