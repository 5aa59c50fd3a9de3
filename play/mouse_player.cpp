#include "play/mouse_player.h"

#include "midi/midi_output.h"
#include "play/piano_view.h"
#include "recorder/recorder.h"

namespace tonkelin {

MousePlayer::MousePlayer(PianoView& view, MidiOutput& midi, Recorder& recorder)
    : m_view(view), m_midi(midi), m_recorder(recorder) {
    m_soundingNote.fill(kNoNote);
}

void MousePlayer::Command1_MouseDown(std::int16_t index, std::int16_t, std::int16_t, float, float) {
    const int note = noteOfKey(index, m_view.check1());
    m_soundingNote[index] = note;
    m_midi.NoteOn(note);
    m_recorder.AppendTakeEvent(note, TakeEvent::Press);
    m_view.setKeyColour(index, kColourRed);
    m_view.DrawNoteHead(index);
}

void MousePlayer::Command1_MouseUp(std::int16_t index, std::int16_t, std::int16_t, float, float) {
    releaseNote(index);
    showReleased(index);
}

void MousePlayer::releaseNote(int index) {
    // The pressed key holds the mouse, so a release always follows a press of the same key.
    const int note = m_soundingNote[index] != kNoNote ? m_soundingNote[index]
                                                      : noteOfKey(index, m_view.check1());
    m_midi.NoteOff(note);
    m_recorder.AppendTakeEvent(note, TakeEvent::Release);
}

void MousePlayer::showReleased(int index) {
    m_view.setKeyColour(index,
                        m_view.keyWidth(index) == kBlackKeyWidth ? kColourBlack : kColourWhite);
    m_view.PaintClef();
}

}  // namespace tonkelin
