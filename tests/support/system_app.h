#pragma once

#include <memory>

#include "app/app.h"
#include "platform/midi/system_midi_provider.h"
#include "platform/tick_source.h"
#include "tests/support/fake_window_placement.h"

namespace tonkelin::test {

// The real program on the real system: the system's MIDI mapper and the steady clock, with a
// fake window manager. Its window is loaded and made the active window; a test waits for it
// to be exposed before it plays.
struct SystemApp {
    SystemApp();

    Form1& form() { return app->form(); }

    SystemMidiProvider provider;
    SteadyTickSource ticks;
    FakeWindowPlacement placement;
    std::unique_ptr<App> app;
};

}  // namespace tonkelin::test
