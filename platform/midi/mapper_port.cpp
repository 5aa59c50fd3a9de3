#include "platform/midi/mapper_port.h"

namespace tonkelin {

namespace {

constexpr std::uint32_t kNoteOff = 0x80;
constexpr std::uint32_t kNoteOn = 0x90;

}  // namespace

MapperPort::MapperPort(std::unique_ptr<MidiBackend> backend) : m_backend(std::move(backend)) {}

MapperPort::~MapperPort() {
    close();
}

void MapperPort::send(std::uint32_t packed) {
    if (!m_backend) return;
    const std::uint32_t kind = packed & 0xF0;
    if (kind == kNoteOn || kind == kNoteOff) {
        const std::size_t slot = (packed & 0x0F) * kNotes + ((packed >> 8) & 0x7F);
        const bool velocity = ((packed >> 16) & 0x7F) != 0;
        m_sounding.set(slot, kind == kNoteOn && velocity);
    }
    m_backend->sendShortMessage(packed);
}

void MapperPort::close() {
    if (!m_backend) return;
    for (std::size_t slot = 0; slot < m_sounding.size(); ++slot) {
        if (!m_sounding.test(slot)) continue;
        const auto channel = static_cast<std::uint32_t>(slot / kNotes);
        const auto note = static_cast<std::uint32_t>(slot % kNotes);
        m_backend->sendShortMessage(kNoteOff + channel + 256u * note);
    }
    m_sounding.reset();
    m_backend.reset();
}

}  // namespace tonkelin
