#include "platform/midi/jack/jack_look.h"

#include <jack/jack.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/bounded_call.h"
#include "platform/log.h"
#include "platform/midi/jack_environment.h"

namespace tonkelin {

namespace {

std::mutex& leftMutex() {
    static std::mutex mutex;
    return mutex;
}

// The client the last look left, or null.
std::shared_ptr<JackLookClient>& leftClient() {
    static auto* left = new std::shared_ptr<JackLookClient>;
    return *left;
}

std::string currentServer() {
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    return name != nullptr ? name : "default";
}

void serverGone(jack_status_t /*code*/, const char* /*reason*/, void* look) {
    static_cast<JackLookClient*>(look)->serverGone.store(true);
}

void closeWithin(std::shared_ptr<JackLookClient> look) {
    if (!runWithin(kForeignCallLimit, [look] { jack_client_close(look->client); })) {
        qCDebug(lcTonkelin) << "JACK: the server does not answer; leaving our client behind";
        keepForever(look);
    }
}

std::vector<std::string> aliasesOf(const jack_port_t* port) {
    const int size = jack_port_name_size();
    std::vector<char> first(size), second(size);
    char* const buffers[2] = {first.data(), second.data()};
    const int count = jack_port_get_aliases(port, buffers);
    std::vector<std::string> aliases;
    for (int i = 0; i < count && i < 2; ++i) aliases.emplace_back(buffers[i]);
    return aliases;
}

std::shared_ptr<JackLookClient> openLookClient() {
    jack_status_t status{};
    jack_client_t* client = jack_client_open(kMidiClientName, JackNoStartServer, &status);
    if (client == nullptr) return nullptr;
    auto look = std::make_shared<JackLookClient>();
    look->client = client;
    look->server = currentServer();
    jack_on_info_shutdown(client, serverGone, look.get());
    return look;
}

// The server's MIDI inputs, into `found`; false when the server no longer answers `client`.
bool readMidiInputs(jack_client_t* client, JackServerLook& found) {
    const char** names = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    if (names == nullptr) {
        // No MIDI inputs, or a server that went without a word: it still knows our client by
        // name only in the first case.
        char* ours = jack_get_uuid_for_client_name(client, jack_get_client_name(client));
        if (ours == nullptr) return false;
        jack_free(ours);
        return true;
    }
    for (const char** name = names; *name != nullptr; ++name) {
        JackPortInfo info{*name, false, {}};
        if (const jack_port_t* port = jack_port_by_name(client, *name)) {
            info.physical = (jack_port_flags(port) & JackPortIsPhysical) != 0;
            info.aliases = aliasesOf(port);
        }
        found.midiInputs.push_back(std::move(info));
    }
    jack_free(names);
    return true;
}

void askServer(JackServerLook& found) {
    std::shared_ptr<JackLookClient> look = takeJackLookClient();
    if (!look) look = openLookClient();
    if (!look) return;
    found.running = true;
    jack_client_t* client = look->client;
    readMidiInputs(client, found);
    bool destination = false;
    for (const JackPortInfo& port : found.midiInputs) destination |= isJackDestination(port);
    if (!destination) {
        jack_client_close(client);
        return;
    }
    std::lock_guard lock(leftMutex());
    leftClient() = std::move(look);
}

// The client kept open while a lost destination's return is awaited, or null.
std::shared_ptr<JackLookClient>& waitingClient() {
    static auto* waiting = new std::shared_ptr<JackLookClient>;
    return *waiting;
}

void askServerAgain(JackServerLook& found) {
    std::shared_ptr<JackLookClient> look;
    {
        std::lock_guard lock(leftMutex());
        look.swap(waitingClient());
    }
    if (look && (look->serverGone.load() || look->server != currentServer())) {
        // Its server has gone (a new one may run under the name by now), or it is another's.
        jack_client_close(look->client);
        look.reset();
    }
    if (!look) look = openLookClient();
    if (!look) return;
    if (!readMidiInputs(look->client, found)) {
        jack_client_close(look->client);
        found.midiInputs.clear();
        // A new server may answer already: asked on the next look.
        return;
    }
    found.running = true;
    std::lock_guard lock(leftMutex());
    waitingClient() = std::move(look);
}

// A call that hangs is never joined by another: looks come about once a second while the
// mapper has no destination or waits for one's return, and each would leave a thread and a
// client behind. A server that does not answer (stopped, or stuck) counts as none.
void askWithin(JackServerLook& found, void (*ask)(JackServerLook&)) {
    if (!jackServerNameUsable()) return;
    prepareJackLibrary();
    static std::atomic<bool> asking{false};
    if (asking.exchange(true)) {
        qCDebug(lcTonkelin) << "JACK: the server still does not answer; left out";
        return;
    }
    auto answer = std::make_shared<JackServerLook>();
    if (!runWithin(kForeignCallLimit, [answer, ask] {
            ask(*answer);
            asking.store(false);
        })) {
        qCDebug(lcTonkelin) << "JACK: the server does not answer; left out";
        return;
    }
    found.running = answer->running;
    found.midiInputs = std::move(answer->midiInputs);
}

}  // namespace

std::shared_ptr<JackLookClient> takeJackLookClient() {
    std::shared_ptr<JackLookClient> look;
    {
        std::lock_guard lock(leftMutex());
        look.swap(leftClient());
    }
    if (look && (look->serverGone.load() || look->server != currentServer())) {
        closeWithin(std::move(look));
        return nullptr;
    }
    return look;
}

void closeJackLookClient() {
    if (std::shared_ptr<JackLookClient> look = takeJackLookClient()) closeWithin(std::move(look));
    std::shared_ptr<JackLookClient> waiting;
    {
        std::lock_guard lock(leftMutex());
        waiting.swap(waitingClient());
    }
    if (waiting) closeWithin(std::move(waiting));
}

void lookAtJack(JackServerLook& found) {
    askWithin(found, askServer);
}

void lookAgainAtJack(JackServerLook& found) {
    askWithin(found, askServerAgain);
}

}  // namespace tonkelin
