#pragma once

#include <string>

namespace tonkelin {

// Which server answers the PulseAudio API: PulseAudio itself, or the PulseAudio layer of
// PipeWire. The two grant a stream's buffer differently, so the built-in synthesizer asks
// each for its own. Known from the program that owns the server's socket, without a
// PulseAudio client and without waiting on the server.
enum class PulseServer { Unknown, PulseAudio, PipeWire };

// The local socket a PulseAudio client connects to: the path of a "unix:" PULSE_SERVER,
// otherwise `runtimeDir`/pulse/native. Empty for a server elsewhere (a TCP address, a list)
// or without a runtime directory.
std::string pulseSocketPath(const char* pulseServer, const char* runtimeDir);

// The server behind a socket owned by the program named `name` (as /proc/PID/comm has it).
PulseServer pulseServerOfProgram(const std::string& name);

// Connects to `socketPath` (a local connect is answered by the kernel at once), asks for the
// process at the other end and reads its name. Unknown when any of that fails.
PulseServer lookAtPulseServer(const std::string& socketPath);

// The same for the socket this process's environment points the PulseAudio API at.
PulseServer lookAtPulseServer();

}  // namespace tonkelin
