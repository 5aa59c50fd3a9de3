/*
 * Works out the path of PipeWire's socket from the environment, and tells from the programs behind
 * the sound sockets whether PipeWire serves the desktop.
 */
#include "platform/midi/fluidsynth/pipewire_socket.h"

#include <cstdlib>

#include "platform/midi/fluidsynth/pulse_server_look.h"

namespace tonkelin {

std::string pipeWireSocketPath(const char* remote, const char* runtimeDir) {
    const std::string name = remote != nullptr && *remote != '\0' ? remote : "pipewire-0";
    // The name is never empty here, so front() has a character to read.
    if (name.front() == '/') return name;
    if (runtimeDir == nullptr || *runtimeDir == '\0') return {};
    return std::string(runtimeDir) + "/" + name;
}

bool soundServerIsPipeWire() {
    const char* runtimeDir = std::getenv("PIPEWIRE_RUNTIME_DIR");
    if (runtimeDir == nullptr || *runtimeDir == '\0') runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const std::string socket = pipeWireSocketPath(std::getenv("PIPEWIRE_REMOTE"), runtimeDir);
    // An Unknown PulseAudio server does not count against PipeWire.
    return socketPeerProgram(socket) == "pipewire" &&
           lookAtPulseServer() != PulseServer::PulseAudio;
}

}  // namespace tonkelin
