#pragma once

#include <cstdint>

#include "platform/midi/winmm.h"

namespace tonkelin {

// MIDI status bytes, all on channel 1.
constexpr std::uint32_t kNoteOnStatus = 0x90;
constexpr std::uint32_t kNoteOffStatus = 0x80;
constexpr int kProgramChangeStatus = 0xC0;
constexpr std::uint32_t kNoteOnVelocity = 127;

// The program's one MIDI output: the system mapper, opened at start-up and closed at
// shutdown. It keeps no record of sounding notes and ignores every result; the mapper
// refuses whatever is sent once it is closed.
class MidiOutput {
public:
    explicit MidiOutput(Winmm& winmm) : m_winmm(winmm) {}

    void OpenMidiOutput();
    void CloseMidiOutput();

    void NoteOn(int note);
    void NoteOff(int note);
    // The program is the list index; the packed value is formed in 16-bit arithmetic.
    void ProgramChange(std::int16_t program);
    // A note-off for every note 0..127, in ascending order.
    void AllNotesOff();

    HMIDIOUT hMidiOut = 0;

private:
    void send(std::uint32_t packed);

    Winmm& m_winmm;
};

constexpr std::uint32_t packNoteOn(int note) {
    return kNoteOnStatus + 256u * static_cast<std::uint32_t>(note) + (kNoteOnVelocity << 16);
}
constexpr std::uint32_t packNoteOff(int note) {
    return kNoteOffStatus + 256u * static_cast<std::uint32_t>(note);
}

}  // namespace tonkelin
