#include "platform/midi/jack/jack_midi_backend.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/bounded_call.h"
#include "platform/log.h"
#include "platform/midi/jack/jack_look.h"
#include "platform/midi/jack_environment.h"
#include "platform/midi/midi_destination.h"
#include "platform/midi/short_message.h"

namespace tonkelin {

namespace {

// Each queued message takes one record: its size, then up to three bytes.
constexpr std::size_t kRecordBytes = 4;
// Room for far more than a burst of 128 note-offs between two process cycles.
constexpr std::size_t kQueueBytes = 4096 * kRecordBytes;
// How long closing waits for the last messages to go out.
constexpr auto kDrainTimeout = std::chrono::milliseconds(200);
// How long opening waits for the connection to the destination to carry messages.
constexpr auto kConnectTimeout = std::chrono::milliseconds(200);

}  // namespace

struct JackMidiBackend::Client {
    explicit Client(std::string to) : destination(std::move(to)) {}
    ~Client() {
        if (queue != nullptr) jack_ringbuffer_free(queue);
    }

    // Opens, activates and connects; on failure nothing of ours is left on the server.
    bool start();
    // Lets what was sent go out, within a short time.
    void drain();
    void close();

    static int process(jack_nframes_t frames, void* self);
    static void serverGone(jack_status_t code, const char* reason, void* self);
    static void portRegistered(jack_port_id_t port, int registered, void* self);

    const std::string destination;
    // The look's client when this one is it: it lives as long as the client.
    std::shared_ptr<JackLookClient> look;
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    jack_ringbuffer_t* queue = nullptr;
    std::atomic<bool> gone{false};
    // Set when a port of the server has gone, which may be the destination.
    std::atomic<bool> portsGone{false};
    std::atomic<unsigned> cycles{0};
};

bool JackMidiBackend::Client::start() {
    look = takeJackLookClient();
    if (look) {
        client = look->client;
    } else {
        jack_status_t status{};
        client = jack_client_open(kMidiClientName, JackNoStartServer, &status);
        if (client == nullptr) {
            qCDebug(lcTonkelin) << "JACK: no server, status" << Qt::hex << unsigned(status);
            return false;
        }
    }
    queue = jack_ringbuffer_create(kQueueBytes);
    if (queue != nullptr) jack_ringbuffer_mlock(queue);
    if (queue != nullptr) {
        port = jack_port_register(client, kMidiClientName, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput,
                                  0);
    }
    if (port == nullptr) {
        close();
        return false;
    }
    jack_on_info_shutdown(client, serverGone, this);
    jack_set_port_registration_callback(client, portRegistered, this);
    if (jack_set_process_callback(client, process, this) != 0 || jack_activate(client) != 0) {
        close();
        return false;
    }
    if (jack_connect(client, jack_port_name(port), destination.c_str()) != 0) {
        qCDebug(lcTonkelin) << "JACK: cannot connect to" << destination.c_str();
        close();
        return false;
    }
    // The server takes a new connection into its graph from a later cycle on; what goes out
    // before that reaches nobody. Wait (a few milliseconds) until two cycles have run with the
    // connection in place, so that the first message queued arrives.
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    while (jack_port_connected(port) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const unsigned connectedBy = cycles.load();
    while (!gone.load() && cycles.load() - connectedBy < 2 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void JackMidiBackend::Client::drain() {
    // No reset follows the last messages. The cycle that takes the last one must also end,
    // so that the destination has read it.
    const auto deadline = std::chrono::steady_clock::now() + kDrainTimeout;
    auto waitFor = [&](auto done) {
        while (!gone.load() && !done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    waitFor([&] { return jack_ringbuffer_read_space(queue) == 0; });
    const unsigned drainedBy = cycles.load();
    waitFor([&] { return cycles.load() - drainedBy >= 2; });
}

void JackMidiBackend::Client::close() {
    if (client != nullptr) jack_client_close(client);
    client = nullptr;
}

int JackMidiBackend::Client::process(jack_nframes_t frames, void* self) {
    auto* c = static_cast<Client*>(self);
    void* buffer = jack_port_get_buffer(c->port, frames);
    jack_midi_clear_buffer(buffer);
    char record[kRecordBytes];
    while (jack_ringbuffer_peek(c->queue, record, kRecordBytes) == kRecordBytes) {
        const auto size = static_cast<std::size_t>(record[0]);
        const auto* bytes = reinterpret_cast<const jack_midi_data_t*>(record + 1);
        // A full port buffer keeps the rest for the next cycle, in order.
        if (jack_midi_event_write(buffer, 0, bytes, size) != 0) break;
        jack_ringbuffer_read_advance(c->queue, kRecordBytes);
    }
    c->cycles.fetch_add(1);
    return 0;
}

void JackMidiBackend::Client::serverGone(jack_status_t /*code*/, const char* reason, void* self) {
    static_cast<Client*>(self)->gone.store(true);
    qCDebug(lcTonkelin) << "JACK: server gone:" << reason;
}

void JackMidiBackend::Client::portRegistered(jack_port_id_t /*port*/, int registered, void* self) {
    if (registered == 0) static_cast<Client*>(self)->portsGone.store(true);
}

JackMidiBackend::JackMidiBackend(std::shared_ptr<Client> client) : m_client(std::move(client)) {}

std::unique_ptr<JackMidiBackend> JackMidiBackend::open(const std::string& destination) {
    if (!jackServerNameUsable()) return nullptr;
    prepareJackLibrary();
    auto client = std::make_shared<Client>(destination);
    auto started = std::make_shared<std::atomic<bool>>(false);
    if (!runWithin(kForeignCallLimit, [client, started] { started->store(client->start()); })) {
        // Should the server wake up, the client goes live and its cycles read `client`.
        qCDebug(lcTonkelin) << "JACK: the server does not answer; giving up" << destination.c_str();
        keepForever(client);
        return nullptr;
    }
    if (!started->load()) return nullptr;
    return std::unique_ptr<JackMidiBackend>(new JackMidiBackend(std::move(client)));
}

JackMidiBackend::~JackMidiBackend() {
    m_client->drain();
    std::shared_ptr<Client> client = m_client;
    if (!runWithin(kForeignCallLimit, [client] { client->close(); })) {
        qCDebug(lcTonkelin) << "JACK: the server does not answer; leaving our client behind";
        keepForever(client);
    }
}

void JackMidiBackend::sendShortMessage(std::uint32_t packed) {
    Client& c = *m_client;
    if (c.gone.load(std::memory_order_relaxed)) return;
    const ShortMessageBytes bytes = unpackShortMessage(packed);
    if (bytes.size == 0) return;
    if (jack_ringbuffer_write_space(c.queue) < kRecordBytes) {
        qCDebug(lcTonkelin) << "JACK: queue full, message dropped";
        return;
    }
    const char record[kRecordBytes] = {
        static_cast<char>(bytes.size), static_cast<char>(bytes.data[0]),
        static_cast<char>(bytes.data[1]), static_cast<char>(bytes.data[2])};
    jack_ringbuffer_write(c.queue, record, kRecordBytes);
}

bool JackMidiBackend::isGone() const {
    Client& c = *m_client;
    // A lookup in the server's shared memory, never a call that waits for the server.
    if (!c.gone.load() && c.portsGone.exchange(false) &&
        jack_port_by_name(c.client, c.destination.c_str()) == nullptr) {
        qCDebug(lcTonkelin) << "JACK: the destination's port has gone:" << c.destination.c_str();
        c.gone.store(true);
    }
    return c.gone.load();
}

std::string JackMidiBackend::describe() const {
    return std::string("JACK MIDI port ") + m_client->destination;
}

}  // namespace tonkelin
