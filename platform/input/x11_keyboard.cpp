#include "platform/input/x11_keyboard.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <cstdlib>
// The keyboard extension's header names a field `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include "platform/log.h"

namespace tonkelin {

bool x11UseDetectableAutoRepeat() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;

    // The flag belongs to the client's use of the keyboard extension.
    xcb_xkb_use_extension_reply_t* use =
        xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr);
    const bool supported = use && use->supported;
    std::free(use);
    if (!supported) return false;

    constexpr uint32_t kFlag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t* reply = xcb_xkb_per_client_flags_reply(
        c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, kFlag, kFlag, 0, 0, 0), nullptr);
    const bool on = reply && (reply->value & kFlag);
    std::free(reply);
    qCDebug(lcTonkelin) << "detectable key repeat:" << on;
    return on;
}

}  // namespace tonkelin
