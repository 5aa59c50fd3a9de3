#pragma once

#include <functional>
#include <memory>

#include "app/application_id.h"

namespace tonkelin {

class MidiBackendProvider;

// The program from its start to its end: chooses the windowing system (under Wayland with
// XWayland at hand X11, where a window may be centred and kept on top; Wayland when it is all
// there is; an explicit platform choice wins), makes the MIDI destinations' provider before the
// toolkit starts (so that a quick look at the system runs while the toolkit starts and the
// window is built), starts the toolkit, loads the window and runs until the window closes or
// the program is asked from outside to end. Returns the exit status: 1, after one line on
// standard error that says what is missing, when there is nowhere to show the window.
//
// `onStep`, if set, hears each step by name as it is done: "application" (the application
// object is set up), "window" (built), "shown" (Form_Load done).
int runProgram(int argc, char* argv[],
               const std::function<std::unique_ptr<MidiBackendProvider>()>& makeMidi,
               const std::function<void(const char* step)>& onStep = {});

}  // namespace tonkelin
