#include "platform/jack_midi_backend.h"

#include <jack/midiport.h>

#include <chrono>
#include <thread>

#include "platform/jack_environment.h"
#include "platform/log.h"
#include "platform/midi_discovery.h"
#include "platform/short_message.h"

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

JackMidiBackend::JackMidiBackend(std::string destination) : m_destination(std::move(destination)) {}

std::unique_ptr<JackMidiBackend> JackMidiBackend::open(const std::string& destination) {
    if (!jackServerNameUsable()) return nullptr;
    prepareJackLibrary();
    std::unique_ptr<JackMidiBackend> backend(new JackMidiBackend(destination));
    if (!backend->start()) return nullptr;
    return backend;
}

bool JackMidiBackend::start() {
    jack_status_t status{};
    m_client = jack_client_open(kMidiClientName, JackNoStartServer, &status);
    if (m_client == nullptr) {
        qCDebug(lcTonkelin) << "JACK: no server, status" << Qt::hex << unsigned(status);
        return false;
    }
    m_queue = jack_ringbuffer_create(kQueueBytes);
    if (m_queue == nullptr) return false;
    jack_ringbuffer_mlock(m_queue);
    m_port =
        jack_port_register(m_client, kMidiClientName, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (m_port == nullptr) return false;
    jack_on_info_shutdown(m_client, serverGone, this);
    if (jack_set_process_callback(m_client, process, this) != 0) return false;
    if (jack_activate(m_client) != 0) return false;
    if (jack_connect(m_client, jack_port_name(m_port), m_destination.c_str()) != 0) {
        qCDebug(lcTonkelin) << "JACK: cannot connect to" << m_destination.c_str();
        return false;
    }
    // The server takes a new connection into its graph from a later cycle on; what goes out
    // before that reaches nobody. Start-up sends the program change at once, so wait (a few
    // milliseconds) until two cycles have run with the connection in place.
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    while (jack_port_connected(m_port) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const unsigned connectedBy = m_cycles.load();
    while (!m_serverGone.load() && m_cycles.load() - connectedBy < 2 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

JackMidiBackend::~JackMidiBackend() {
    if (m_client != nullptr && m_queue != nullptr) {
        // Let what was sent before the close go out; no reset follows it. The cycle that takes
        // the last message must also end, so that the destination has read it.
        const auto deadline = std::chrono::steady_clock::now() + kDrainTimeout;
        auto waitFor = [&](auto done) {
            while (!m_serverGone.load() && !done() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        waitFor([&] { return jack_ringbuffer_read_space(m_queue) == 0; });
        const unsigned drainedBy = m_cycles.load();
        waitFor([&] { return m_cycles.load() - drainedBy >= 2; });
    }
    if (m_client != nullptr) jack_client_close(m_client);
    if (m_queue != nullptr) jack_ringbuffer_free(m_queue);
}

void JackMidiBackend::sendShortMessage(std::uint32_t packed) {
    if (m_serverGone.load(std::memory_order_relaxed)) return;
    const ShortMessageBytes bytes = unpackShortMessage(packed);
    if (bytes.size == 0) return;
    if (jack_ringbuffer_write_space(m_queue) < kRecordBytes) {
        qCDebug(lcTonkelin) << "JACK: queue full, message dropped";
        return;
    }
    const char record[kRecordBytes] = {
        static_cast<char>(bytes.size), static_cast<char>(bytes.data[0]),
        static_cast<char>(bytes.data[1]), static_cast<char>(bytes.data[2])};
    jack_ringbuffer_write(m_queue, record, kRecordBytes);
}

int JackMidiBackend::process(jack_nframes_t frames, void* self) {
    auto* backend = static_cast<JackMidiBackend*>(self);
    void* buffer = jack_port_get_buffer(backend->m_port, frames);
    jack_midi_clear_buffer(buffer);
    char record[kRecordBytes];
    while (jack_ringbuffer_peek(backend->m_queue, record, kRecordBytes) == kRecordBytes) {
        const auto size = static_cast<std::size_t>(record[0]);
        const auto* bytes = reinterpret_cast<const jack_midi_data_t*>(record + 1);
        // A full port buffer keeps the rest for the next cycle, in order.
        if (jack_midi_event_write(buffer, 0, bytes, size) != 0) break;
        jack_ringbuffer_read_advance(backend->m_queue, kRecordBytes);
    }
    backend->m_cycles.fetch_add(1);
    return 0;
}

void JackMidiBackend::serverGone(jack_status_t /*code*/, const char* reason, void* self) {
    static_cast<JackMidiBackend*>(self)->m_serverGone.store(true);
    qCDebug(lcTonkelin) << "JACK: server gone:" << reason;
}

std::string JackMidiBackend::describe() const {
    return std::string("JACK MIDI port ") + m_destination;
}

}  // namespace tonkelin
