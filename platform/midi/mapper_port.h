#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

#include "platform/midi/midi_backend.h"

namespace tonkelin {

// The mapper's open destination and the notes it has left sounding there, known from what
// it passed on: a note-on sets a note, a note-off (or a note-on of velocity 0) clears it.
// Closing ends those notes, as closing a synthesizer device does, before the destination
// goes. Without a destination every message is dropped.
//
// A destination can go away while open (its server stops, its audio ends). From the moment
// it is seen gone nothing more is sent to it, and another can take its place: the new one is
// first sent the last program change of each channel, so that it plays the same instruments.
// Notes that sounded on the old one are not played again, and the first release of each of
// them is dropped rather than sent to the new one.
//
// The destination lost may come back while another plays in its place: it is moved back to,
// the notes sounding on the one in between ended there first.
class MapperPort {
public:
    explicit MapperPort(std::unique_ptr<MidiBackend> backend);
    ~MapperPort();
    MapperPort(const MapperPort&) = delete;
    MapperPort& operator=(const MapperPort&) = delete;

    void send(std::uint32_t packed);
    // A message that comes too late to be played: a note-on is dropped, and so is the release
    // that follows it; anything else is sent as send() sends it.
    void sendLate(std::uint32_t packed);
    // True when the destination has gone; it has then been let go, and takeOver() may give a
    // new one. False while it is open, and when there never was one.
    bool lost();
    // The new destination after a loss; null leaves the port without one.
    void takeOver(std::unique_ptr<MidiBackend> backend);
    // Makes way for the destination lost before, which is back: the notes sounding on the one
    // open are ended (as close() does) and it is let go, as after a loss; takeOver() gives the
    // one that is back. Their keys' releases are dropped then, as after a loss.
    void leave();
    // A note-off (0x8n nn 00) for every sounding note, channel by channel and note by note
    // in ascending order; then the destination is closed.
    void close();

private:
    static constexpr int kChannels = 16;
    static constexpr int kNotes = 128;
    static constexpr std::uint8_t kNoProgram = 0xFF;

    // Lets go of a destination that has gone, without sending it anything more.
    void drop();
    // A note-off for every sounding note, in ascending order, to the open destination.
    void endSoundingNotes();

    std::unique_ptr<MidiBackend> m_backend;
    bool m_lost = false;
    std::bitset<kChannels * kNotes> m_sounding;
    // Sounding on a destination that has gone, and not started since.
    std::bitset<kChannels * kNotes> m_stale;
    // Started too late to be played, and not released since.
    std::bitset<kChannels * kNotes> m_late;
    std::array<std::uint8_t, kChannels> m_programs;
};

}  // namespace tonkelin
