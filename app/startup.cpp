#include "app/startup.h"

#include <QApplication>
#include <cstdlib>
#include <optional>

#include "app/app.h"
#include "platform/desktop/termination_signals.h"
#include "platform/display/display_choice.h"
#include "platform/display/toolkit_start_watch.h"

namespace tonkelin {

namespace {

// The toolkit platform asked for (empty: the toolkit's own choice), or nothing when there is
// nowhere to show the window, after the line that says so.
std::optional<QByteArray> chooseWindowingSystem() {
    const DisplayChoice choice = chooseDisplay(DisplaySystem::current());
    if (!choice.missing.isEmpty()) {
        reportNoDisplay(choice.missing);
        return std::nullopt;
    }
    if (!choice.platform.isEmpty()) qputenv("QT_QPA_PLATFORM", choice.platform);
    return choice.platform;
}

// Names and desktop integration of the application object.
void setUpApplication(QApplication& application) {
    QApplication::setApplicationName(QStringLiteral("Tonkelin"));
    QApplication::setApplicationVersion(QStringLiteral("1.02"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
    // Closing the window ends the program, also from inside a playback's wait.
    application.setQuitOnLastWindowClosed(true);
}

}  // namespace

int runProgram(int argc, char* argv[],
               const std::function<std::unique_ptr<MidiBackendProvider>()>& makeMidi,
               const std::function<void(const char* step)>& onStep) {
    const auto step = [&onStep](const char* name) {
        if (onStep) onStep(name);
    };
    const std::optional<QByteArray> platform = chooseWindowingSystem();
    if (!platform) return EXIT_FAILURE;
    // Looks at the system's MIDI, on a thread of its own, while the toolkit starts and the
    // window is built.
    const std::unique_ptr<MidiBackendProvider> midi = makeMidi();
    ToolkitStartWatch watch(DisplaySystem::current(), *platform);
    QApplication application(argc, argv);
    watch.started();
    setUpApplication(application);
    step("application");

    SteadyTickSource ticks;
    SystemWindowPlacement placement;
    App app(
        {.midi = *midi, .ticks = ticks, .placement = placement, .presence = midi->playPresence()});
    step("window");
    // Asked to end from outside, the program closes as its window does: the output closes.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, [&app] {
        app.form().close();
        QCoreApplication::quit();
    });
    app.Form_Load();
    step("shown");
    return application.exec();
}

}  // namespace tonkelin
