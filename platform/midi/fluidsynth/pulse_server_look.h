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

// The name (as /proc/PID/comm has it) of the program at the other end of the local socket
// `socketPath`: the connect is answered by the kernel at once. Empty when any of that fails.
std::string socketPeerProgram(const std::string& socketPath);

// The server behind a socket owned by the program named `name` (as /proc/PID/comm has it).
PulseServer pulseServerOfProgram(const std::string& name);

// The server behind `socketPath` (socketPeerProgram). Unknown when that fails.
PulseServer lookAtPulseServer(const std::string& socketPath);

// The same for the socket this process's environment points the PulseAudio API at.
PulseServer lookAtPulseServer();

}  // namespace tonkelin
