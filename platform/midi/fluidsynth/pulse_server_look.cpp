/*
 * Finds out which program serves the PulseAudio API by connecting to its local socket, asking the
 * kernel for the peer's process id and reading that process's name from /proc. Nothing is sent
 * over the connection. A failure at any step gives an empty string, which ends as Unknown.
 */
#include "platform/midi/fluidsynth/pulse_server_look.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace tonkelin {

std::string pulseSocketPath(const char* pulseServer, const char* runtimeDir) {
    if (pulseServer != nullptr && *pulseServer != '\0') {
        const std::string server(pulseServer);
        const std::string unixPrefix = "unix:";
        // A prefix test: "unix:/tmp/p" gives "/tmp/p", while "tcp:host" gives an empty path.
        if (server.rfind(unixPrefix, 0) != 0) return {};
        const std::string path = server.substr(unixPrefix.size());
        return path.find(' ') == std::string::npos ? path : std::string();
    }
    if (runtimeDir == nullptr || *runtimeDir == '\0') return {};
    return std::string(runtimeDir) + "/pulse/native";
}

PulseServer pulseServerOfProgram(const std::string& name) {
    // pipewire-pulse, or the PulseAudio layer loaded into the PipeWire daemon itself.
    if (name == "pipewire-pulse" || name == "pipewire") return PulseServer::PipeWire;
    if (name == "pulseaudio") return PulseServer::PulseAudio;
    return PulseServer::Unknown;
}

std::string socketPeerProgram(const std::string& socketPath) {
    sockaddr_un address{};
    // A path that fills the whole array is refused too, as one byte is kept for the closing zero.
    if (socketPath.empty() || socketPath.size() >= sizeof(address.sun_path)) return {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    // Non-blocking, so a server with a full backlog makes connect() fail instead of wait.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return {};
    ucred peer{};
    socklen_t size = sizeof(peer);
    const bool known =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid > 0;
    close(fd);
    if (!known) return {};
    // The kernel cuts this name to 15 characters; "pipewire-pulse", with 14, fits. If the process
    // has ended, the name stays empty.
    std::ifstream comm("/proc/" + std::to_string(peer.pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

PulseServer lookAtPulseServer(const std::string& socketPath) {
    return pulseServerOfProgram(socketPeerProgram(socketPath));
}

PulseServer lookAtPulseServer() {
    return lookAtPulseServer(
        pulseSocketPath(std::getenv("PULSE_SERVER"), std::getenv("XDG_RUNTIME_DIR")));
}

}  // namespace tonkelin
