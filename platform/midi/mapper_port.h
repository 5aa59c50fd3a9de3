#pragma once

#include <bitset>
#include <cstdint>
#include <memory>

#include "platform/midi/midi_backend.h"

namespace tonkelin {

// The mapper's open destination and the notes it has left sounding there, known from what
// it passed on: a note-on sets a note, a note-off (or a note-on of velocity 0) clears it.
// Closing ends those notes, as closing a synthesiser device does, before the destination
// goes. Without a destination every message is dropped.
class MapperPort {
public:
    explicit MapperPort(std::unique_ptr<MidiBackend> backend);
    ~MapperPort();
    MapperPort(const MapperPort&) = delete;
    MapperPort& operator=(const MapperPort&) = delete;

    void send(std::uint32_t packed);
    // A note-off (0x8n nn 00) for every sounding note, channel by channel and note by note
    // in ascending order; then the destination is closed.
    void close();

private:
    static constexpr int kChannels = 16;
    static constexpr int kNotes = 128;

    std::unique_ptr<MidiBackend> m_backend;
    std::bitset<kChannels * kNotes> m_sounding;
};

}  // namespace tonkelin
