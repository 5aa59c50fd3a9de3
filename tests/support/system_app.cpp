#include "tests/support/system_app.h"

#include <QApplication>
#include <QElapsedTimer>

namespace tonkelin::test {

SystemApp::SystemApp()
    : app(std::make_unique<App>(Environment{.midi = watched,
                                            .ticks = ticks,
                                            .placement = placement,
                                            .mapperBeginLimit = std::nullopt,
                                            .presence = watched.playPresence()})) {
    app->Form_Load();
    QApplication::setActiveWindow(&app->form());
    if (app->midi().hMidiOut == 0) return;
    QElapsedTimer waited;
    waited.start();
    while (!watched.begun()) {
        if (waited.elapsed() > 30000)
            qFatal("the MIDI mapper never began: the window's first paint did not start it");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

}  // namespace tonkelin::test
