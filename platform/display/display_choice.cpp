#include "platform/display/display_choice.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>

namespace tonkelin {

namespace {

// The Wayland plugin's key, or its EGL variant's when only that one is there.
QByteArray waylandPlugin(const QStringList& installed) {
    if (installed.contains(QStringLiteral("wayland"))) return QByteArrayLiteral("wayland");
    for (const QString& key : installed)
        if (key.startsWith(QStringLiteral("wayland"))) return key.toLatin1();
    return {};
}

}  // namespace

DisplaySystem DisplaySystem::current() {
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
            installedPlatformPlugins};
}

DisplayChoice chooseDisplay(const DisplaySystem& system) {
    if (!system.qpaPlatform.isEmpty()) return {};
    const bool x11 = !system.x11Display.isEmpty();
    const bool wayland = !system.waylandDisplay.isEmpty();
    if (x11 && wayland) return {QByteArrayLiteral("xcb"), {}};
    if (x11) return {};
    if (!wayland) {
        return {{},
                QStringLiteral("Tonkelin cannot show its window: there is no display "
                               "(neither DISPLAY nor WAYLAND_DISPLAY is set)")};
    }
    const QByteArray plugin = waylandPlugin(system.installedPlatforms());
    if (!plugin.isEmpty()) return {plugin, {}};
    return {{},
            QStringLiteral("Tonkelin cannot show its window: the display is Wayland only "
                           "(DISPLAY is not set) and Qt's Wayland platform plugin is not "
                           "installed (Debian package qt6-wayland)")};
}

namespace {

// The platform the toolkit tries: the one asked for, else its own choice on this system.
QByteArray triedPlatform(const DisplaySystem& system, const QByteArray& platform) {
    if (!platform.isEmpty()) return platform;
    if (!system.qpaPlatform.isEmpty()) return system.qpaPlatform;
    return system.x11Display.isEmpty() ? QByteArrayLiteral("wayland") : QByteArrayLiteral("xcb");
}

}  // namespace

QString unreachableDisplay(const DisplaySystem& system, const QByteArray& platform) {
    const QByteArray tried = triedPlatform(system, platform);
    if (tried == "xcb") {
        return QStringLiteral(
                   "Tonkelin cannot show its window: the X display \"%1\" does not "
                   "answer")
            .arg(QString::fromLocal8Bit(system.x11Display));
    }
    if (tried.startsWith("wayland")) {
        const QByteArray name = system.waylandDisplay.isEmpty() ? QByteArrayLiteral("wayland-0")
                                                                : system.waylandDisplay;
        return QStringLiteral(
                   "Tonkelin cannot show its window: the Wayland display \"%1\" does "
                   "not answer")
            .arg(QString::fromLocal8Bit(name));
    }
    return unstartedPlatform(system, platform);
}

QString unstartedPlatform(const DisplaySystem& system, const QByteArray& platform) {
    return QStringLiteral(
               "Tonkelin cannot show its window: Qt's platform plugin \"%1\" does not "
               "start")
        .arg(QString::fromLocal8Bit(triedPlatform(system, platform)));
}

QStringList installedPlatformPlugins() {
    // Where the toolkit looks: its own plugin folder, QT_PLUGIN_PATH and
    // QT_QPA_PLATFORM_PLUGIN_PATH. Only the plugins' metadata is read; none is loaded.
    QStringList folders;
    for (const QString& path : QCoreApplication::libraryPaths())
        folders.append(path + QStringLiteral("/platforms"));
    const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!own.isEmpty()) folders.append(own);
    QStringList keys;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList(QDir::Files)) {
            const QJsonObject meta = QPluginLoader(dir.filePath(file)).metaData();
            for (const QJsonValue key : meta.value(QStringLiteral("MetaData"))
                                            .toObject()
                                            .value(QStringLiteral("Keys"))
                                            .toArray())
                keys.append(key.toString().toLower());
        }
    }
    return keys;
}

}  // namespace tonkelin
