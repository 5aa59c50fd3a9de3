#include "platform/midi/alsa/alsa_midi_backend.h"

#include <rtmidi/RtMidi.h>

#include <cstdio>

#include "platform/log.h"
#include "platform/midi/alsa/alsa_announcement_watch.h"
#include "platform/midi/midi_destination.h"
#include "platform/midi/short_message.h"

namespace tonkelin {

namespace {

// Keeps RtMidi's warnings and errors out of stderr and from being thrown later on.
void logRtMidiError(RtMidiError::Type type, const std::string& message, void* /*userData*/) {
    qCDebug(lcTonkelin) << "RtMidi error" << int(type) << message.c_str();
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A watch on the port at "client:port"; null when the address does not read as one.
std::unique_ptr<AlsaAnnouncementWatch> watchFor(const std::string& address) {
    int client = -1;
    int port = -1;
    char tail = 0;
    if (std::sscanf(address.c_str(), "%d:%d%c", &client, &port, &tail) != 2) return nullptr;
    return AlsaAnnouncementWatch::open(client, port);
}

}  // namespace

AlsaMidiBackend::AlsaMidiBackend(std::unique_ptr<RtMidiOut> out, std::string destination,
                                 std::unique_ptr<AlsaAnnouncementWatch> watch)
    : m_out(std::move(out)), m_destination(std::move(destination)), m_watch(std::move(watch)) {}

AlsaMidiBackend::~AlsaMidiBackend() {
    try {
        m_out->closePort();
    } catch (const std::exception& error) {
        qCDebug(lcTonkelin) << "RtMidi close failed:" << error.what();
    }
}

std::unique_ptr<AlsaMidiBackend> AlsaMidiBackend::open(const std::string& address) {
    try {
        auto out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kMidiClientName);
        // RtMidi falls back to another interface when the one asked for is not built in.
        if (out->getCurrentApi() != RtMidi::LINUX_ALSA) return nullptr;
        out->setErrorCallback(logRtMidiError, nullptr);
        // RtMidi names an ALSA port "client:port name client-id:port-id".
        const std::string suffix = " " + address;
        const unsigned count = out->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            const std::string name = out->getPortName(i);
            if (!endsWith(name, suffix)) continue;
            // Listening from before the subscription: an exit right after it is not missed.
            std::unique_ptr<AlsaAnnouncementWatch> watch = watchFor(address);
            if (!watch) qCDebug(lcTonkelin) << "ALSA: the sequencer's announcements are not heard";
            out->openPort(i, kMidiClientName);
            if (!out->isPortOpen()) return nullptr;
            return std::unique_ptr<AlsaMidiBackend>(
                new AlsaMidiBackend(std::move(out), name, std::move(watch)));
        }
        qCDebug(lcTonkelin) << "ALSA port" << address.c_str() << "is gone";
    } catch (const std::exception& error) {
        qCDebug(lcTonkelin) << "RtMidi cannot open ALSA:" << error.what();
    }
    return nullptr;
}

void AlsaMidiBackend::sendShortMessage(std::uint32_t packed) {
    const ShortMessageBytes bytes = unpackShortMessage(packed);
    if (bytes.size == 0) return;
    try {
        m_out->sendMessage(bytes.data, static_cast<size_t>(bytes.size));
    } catch (const std::exception& error) {
        qCDebug(lcTonkelin) << "RtMidi send failed:" << error.what();
    }
}

bool AlsaMidiBackend::isGone() const {
    return m_watch && m_watch->portGone();
}

std::string AlsaMidiBackend::describe() const {
    return "ALSA sequencer port " + m_destination;
}

}  // namespace tonkelin
