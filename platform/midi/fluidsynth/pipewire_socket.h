#pragma once

#include <string>

namespace tonkelin {

// The local socket a PipeWire client connects to: `remote` (PIPEWIRE_REMOTE) when it is a
// path, otherwise that name, or "pipewire-0", in `runtimeDir` (PIPEWIRE_RUNTIME_DIR, else
// XDG_RUNTIME_DIR). Empty without a runtime directory.
std::string pipeWireSocketPath(const char* remote, const char* runtimeDir);

// Whether the desktop's sound server is PipeWire: a PipeWire daemon owns its socket, and
// the PulseAudio API, if anything answers it, is answered by PipeWire's layer rather than by
// PulseAudio (some desktops run PipeWire for screen sharing beside PulseAudio). Local
// connects only; never waits on a server.
bool soundServerIsPipeWire();

}  // namespace tonkelin
