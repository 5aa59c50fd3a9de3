#include "platform/midi/jack/jack_probe.h"

#include <jack/jack.h>

#include <memory>
#include <vector>

#include "platform/bounded_call.h"
#include "platform/log.h"
#include "platform/midi/jack/jack_environment.h"

namespace tonkelin {

namespace {

std::vector<std::string> aliasesOf(const jack_port_t* port) {
    const int size = jack_port_name_size();
    std::vector<char> first(size), second(size);
    char* const buffers[2] = {first.data(), second.data()};
    const int count = jack_port_get_aliases(port, buffers);
    std::vector<std::string> aliases;
    for (int i = 0; i < count && i < 2; ++i) aliases.emplace_back(buffers[i]);
    return aliases;
}

void askServer(MidiDiscovery& discovery) {
    jack_status_t status{};
    jack_client_t* client = jack_client_open(kMidiClientName, JackNoStartServer, &status);
    if (client == nullptr) return;
    discovery.jackRunning = true;
    if (const char** names =
            jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput)) {
        for (const char** name = names; *name != nullptr; ++name) {
            JackPortInfo info{*name, false, {}};
            if (const jack_port_t* port = jack_port_by_name(client, *name)) {
                info.physical = (jack_port_flags(port) & JackPortIsPhysical) != 0;
                info.aliases = aliasesOf(port);
            }
            discovery.jackMidiInputs.push_back(std::move(info));
        }
        jack_free(names);
    }
    jack_client_close(client);
}

}  // namespace

void probeJack(MidiDiscovery& discovery) {
    if (!jackServerNameUsable()) return;
    prepareJackLibrary();
    // A server that does not answer (stopped, or stuck) counts as none.
    auto answer = std::make_shared<MidiDiscovery>();
    if (!runWithin(kForeignCallLimit, [answer] { askServer(*answer); })) {
        qCDebug(lcTonkelin) << "JACK: the server does not answer; left out";
        return;
    }
    discovery.jackRunning = answer->jackRunning;
    discovery.jackMidiInputs = std::move(answer->jackMidiInputs);
}

}  // namespace tonkelin
