#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace tonkelin {

// What decides where the window can be shown: the environment the program was started in
// and, asked only when it matters, the keys of the toolkit's platform plugins installed.
struct DisplaySystem {
    QByteArray qpaPlatform;     // QT_QPA_PLATFORM, an explicit choice
    QByteArray x11Display;      // DISPLAY
    QByteArray waylandDisplay;  // WAYLAND_DISPLAY
    std::function<QStringList()> installedPlatforms;

    // The running process's.
    static DisplaySystem current();
};

struct DisplayChoice {
    QByteArray platform;  // the toolkit platform to ask for; empty: the toolkit's own choice
    QString missing;      // when not empty there is nowhere to show the window; it says why
};

// X11 under Wayland when XWayland is at hand (a window may be centred and kept on top
// there), Wayland when it is all there is and the toolkit can use it; an explicit choice wins.
DisplayChoice chooseDisplay(const DisplaySystem& system);

// The lines that tell why the toolkit could not start on `platform` ("xcb", "wayland", …, or
// empty for its own choice): its display did not answer, or the platform itself did not start.
QString unreachableDisplay(const DisplaySystem& system, const QByteArray& platform);
QString unstartedPlatform(const DisplaySystem& system, const QByteArray& platform);

// The keys ("xcb", "wayland", "offscreen", …) of the platform plugins the toolkit would find.
QStringList installedPlatformPlugins();

}  // namespace tonkelin
