#include <QApplication>
#include <cstdlib>

#include "app/app.h"
#include "app/startup.h"
#include "platform/desktop/termination_signals.h"
#include "platform/display/toolkit_start_watch.h"
#include "platform/midi/system_midi_provider.h"

int main(int argc, char* argv[]) {
    const std::optional<QByteArray> platform = tonkelin::chooseWindowingSystem();
    if (!platform) return EXIT_FAILURE;
    // Looks at the system's MIDI, on a thread of its own, while the toolkit starts and the
    // window is built.
    tonkelin::SystemMidiProvider midi;
    tonkelin::ToolkitStartWatch watch(tonkelin::DisplaySystem::current(), *platform);
    QApplication application(argc, argv);
    watch.started();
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
