#include "app/startup.h"

#include <QApplication>

#include "platform/display/display_choice.h"
#include "platform/display/toolkit_start_watch.h"

namespace tonkelin {

std::optional<QByteArray> chooseWindowingSystem() {
    const DisplayChoice choice = chooseDisplay(DisplaySystem::current());
    if (!choice.missing.isEmpty()) {
        reportNoDisplay(choice.missing);
        return std::nullopt;
    }
    if (!choice.platform.isEmpty()) qputenv("QT_QPA_PLATFORM", choice.platform);
    return choice.platform;
}

void setUpApplication(QApplication& application) {
    QApplication::setApplicationName(QStringLiteral("Tonkelin"));
    QApplication::setApplicationVersion(QStringLiteral("1.02"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
    // Closing the window ends the program, also from inside a playback's wait.
    application.setQuitOnLastWindowClosed(true);
}

}  // namespace tonkelin
