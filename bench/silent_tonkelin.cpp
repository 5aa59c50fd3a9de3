// Tonkelin as the program starts it, but without any MIDI destination: the start-up of
// the window alone, with the moments of its steps stamped.
#include <memory>

#include "app/startup.h"
#include "bench/stamps.h"
#include "platform/midi/midi_backend.h"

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
    return runProgram(
        argc, argv, [] { return std::make_unique<NoMidi>(); }, bench::stamp);
}
