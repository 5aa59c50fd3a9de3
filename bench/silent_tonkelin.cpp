// Tonkelin as the program starts it, but without any MIDI destination: the start-up of
// the window alone, with the moments of its steps stamped.
#include <QApplication>

#include "app/app.h"
#include "app/startup.h"
#include "bench/stamps.h"

using namespace tonkelin;

namespace {

class NoMidi final : public MidiBackendProvider {
public:
    unsigned deviceCount() override { return 0; }
    std::unique_ptr<MidiBackend> openBackend() override { return nullptr; }
};

}  // namespace

int main(int argc, char* argv[]) {
    bench::stamp("main");
    if (!chooseWindowingSystem()) return 1;
    QApplication application(argc, argv);
    setUpApplication(application);
    bench::stamp("application");

    NoMidi midi;
    SteadyTickSource ticks;
    SystemWindowPlacement placement;
    App app({midi, ticks, placement});
    bench::stamp("window");
    app.Form_Load();
    bench::stamp("shown");
    return application.exec();
}
