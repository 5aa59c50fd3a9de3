/*
 * Packs each message into one integer, status in the lowest byte, and sends it through the handle
 * that OpenMidiOutput() fills.
 */
#include "midi/midi_output.h"

namespace tonkelin {

void MidiOutput::OpenMidiOutput() {
    m_winmm.midiOutOpen(&hMidiOut, MIDI_MAPPER, 0, 0, CALLBACK_NULL);
}

void MidiOutput::CloseMidiOutput() {
    m_winmm.midiOutClose(hMidiOut);
}

void MidiOutput::send(std::uint32_t packed) {
    m_winmm.midiOutShortMsg(hMidiOut, packed);
}

void MidiOutput::NoteOn(int note) {
    send(packNoteOn(note));
}

void MidiOutput::NoteOff(int note) {
    send(packNoteOff(note));
}

void MidiOutput::ProgramChange(std::int16_t program) {
    // Program 5 gives 0x05C0; 128 wraps to a negative value, and sign extension makes it
    // 0xFFFF80C0.
    const auto value = static_cast<std::int16_t>(program * 256 + kProgramChangeStatus);
    send(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
}

void MidiOutput::AllNotesOff() {
    for (int n = 0; n <= 127; ++n) NoteOff(n);
}

}  // namespace tonkelin
