#include <QApplication>

#include "app/app.h"
#include "app/startup.h"
#include "platform/desktop/termination_signals.h"
#include "platform/midi/system_midi_provider.h"

int main(int argc, char* argv[]) {
    tonkelin::preferX11UnderWayland();
    // Looks at the system's MIDI, on a thread of its own, while the toolkit starts and the
    // window is built.
    tonkelin::SystemMidiProvider midi;
    QApplication application(argc, argv);
    tonkelin::setUpApplication(application);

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
