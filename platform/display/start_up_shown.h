#pragma once

#include <functional>

namespace tonkelin {

// Calls `then` once, on the application's thread, when the program has shown what it shows at
// start: its event loop runs, and every window it has made visible has been drawn on the
// screen once. Work that would compete with the window's start (looking at the system's MIDI,
// loading a synthesizer) waits for it. Called elsewhere than on the application's thread, or
// without an application, `then` is called at once. A visible window that the screen never
// shows holds it up for good: the caller keeps a limit of its own.
void whenStartUpShown(std::function<void()> then);

}  // namespace tonkelin
