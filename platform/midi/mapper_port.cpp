#include "platform/midi/mapper_port.h"

#include "platform/log.h"

namespace tonkelin {

namespace {

constexpr std::uint32_t kNoteOff = 0x80;
constexpr std::uint32_t kNoteOn = 0x90;
constexpr std::uint32_t kProgramChange = 0xC0;

}  // namespace

MapperPort::MapperPort(std::unique_ptr<MidiBackend> backend) : m_backend(std::move(backend)) {
    m_programs.fill(kNoProgram);
}

MapperPort::~MapperPort() {
    close();
}

void MapperPort::send(std::uint32_t packed) {
    const std::uint32_t kind = packed & 0xF0;
    const std::uint32_t channel = packed & 0x0F;
    // Kept with or without a destination: the next one is to play the instrument last chosen.
    if (kind == kProgramChange) m_programs[channel] = static_cast<std::uint8_t>(packed >> 8);
    // A destination seen gone is let go first, its sounding notes marked.
    const bool lostNow = lost();
    const bool note = kind == kNoteOn || kind == kNoteOff;
    const std::size_t slot = channel * kNotes + ((packed >> 8) & 0x7F);
    const bool starts = kind == kNoteOn && ((packed >> 16) & 0x7F) != 0;
    if (note && m_late.test(slot)) {
        m_late.reset(slot);
        // Its note never sounded: its release is dropped with it.
        if (!starts) return;
    }
    if (note && m_stale.test(slot)) {
        m_stale.reset(slot);
        // Its note sounded on the old destination only: nothing to end here.
        if (!starts) return;
    }
    if (lostNow || !m_backend) return;
    if (note) m_sounding.set(slot, starts);
    m_backend->sendShortMessage(packed);
}

void MapperPort::sendLate(std::uint32_t packed) {
    const bool starts = (packed & 0xF0) == kNoteOn && ((packed >> 16) & 0x7F) != 0;
    if (!starts) return send(packed);
    const std::size_t slot = (packed & 0x0F) * kNotes + ((packed >> 8) & 0x7F);
    // A new start ends what the note's last release would have ended elsewhere.
    m_stale.reset(slot);
    // A note already sounding here keeps its release, which ends it.
    if (!m_sounding.test(slot)) m_late.set(slot);
}

bool MapperPort::lost() {
    if (m_backend && m_backend->isGone()) drop();
    return m_lost;
}

void MapperPort::drop() {
    qCDebug(lcTonkelin) << "MIDI mapper: the destination has gone:"
                        << m_backend->describe().c_str();
    m_stale |= m_sounding;
    m_sounding.reset();
    m_backend.reset();
    m_lost = true;
}

void MapperPort::takeOver(std::unique_ptr<MidiBackend> backend) {
    if (!backend) return;
    qCDebug(lcTonkelin) << "MIDI mapper now sends to" << backend->describe().c_str();
    m_backend = std::move(backend);
    m_lost = false;
    for (std::uint32_t channel = 0; channel < kChannels; ++channel) {
        if (m_programs[channel] == kNoProgram) continue;
        m_backend->sendShortMessage(kProgramChange + channel + 256u * m_programs[channel]);
    }
}

void MapperPort::leave() {
    if (!m_backend) return;
    qCDebug(lcTonkelin) << "MIDI mapper: the destination lost before is back; leaving"
                        << m_backend->describe().c_str();
    if (!m_backend->isGone()) endSoundingNotes();
    // The keys still held: their releases are not the next destination's.
    m_stale |= m_sounding;
    m_sounding.reset();
    m_backend.reset();
    m_lost = true;
}

void MapperPort::close() {
    if (!m_backend) return;
    if (m_backend->isGone()) m_sounding.reset();
    endSoundingNotes();
    m_sounding.reset();
    m_backend.reset();
}

void MapperPort::endSoundingNotes() {
    for (std::size_t slot = 0; slot < m_sounding.size(); ++slot) {
        if (!m_sounding.test(slot)) continue;
        const auto channel = static_cast<std::uint32_t>(slot / kNotes);
        const auto note = static_cast<std::uint32_t>(slot % kNotes);
        m_backend->sendShortMessage(kNoteOff + channel + 256u * note);
    }
}

}  // namespace tonkelin
