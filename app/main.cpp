#include <QApplication>

#include "app/app.h"
#include "app/startup.h"
#include "platform/system_midi_provider.h"
#include "platform/termination_signals.h"

int main(int argc, char* argv[]) {
    tonkelin::preferX11UnderWayland();
    QApplication application(argc, argv);
    tonkelin::setUpApplication(application);

    // Looks at the system's MIDI while the window is built.
    tonkelin::SystemMidiProvider midi;
    tonkelin::SteadyTickSource ticks;
    tonkelin::SystemWindowPlacement placement;
    tonkelin::App app({midi, ticks, placement});
    // Asked to end from outside, the program closes as its window does: the output closes.
    tonkelin::TerminationSignals termination;
    QObject::connect(&termination, &tonkelin::TerminationSignals::received, &app, [&app] {
        app.form().close();
        QCoreApplication::quit();
    });
    app.Form_Load();
    return application.exec();
}
