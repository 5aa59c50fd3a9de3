#include <memory>

#include "app/startup.h"
#include "platform/midi/system_midi_provider.h"

int main(int argc, char* argv[]) {
    return tonkelin::runProgram(argc, argv,
                                [] { return std::make_unique<tonkelin::SystemMidiProvider>(); });
}
