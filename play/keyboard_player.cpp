#include "play/keyboard_player.h"

#include "keyboard/piano_keys.h"
#include "midi/midi_output.h"
#include "play/piano_view.h"
#include "recorder/recorder.h"

namespace tonkelin {

KeyboardPlayer::KeyboardPlayer(PianoView& view, MidiOutput& midi, Recorder& recorder)
    : m_view(view), m_midi(midi), m_recorder(recorder) {}

void KeyboardPlayer::Command1_KeyDown(std::int16_t, std::int16_t& keyCode, std::int16_t) {
    const int position = positionOf(keyCode);
    if (position == 0) return;
    const int key = screenKeyOf(position);
    const bool newNote = !keyState.held(position);
    keyState.set(position, true);
    // Lit again on every key-down, the auto-repeated ones too.
    m_view.setKeyColour(key, kColourRed);
    if (!newNote) return;

    const int note = noteOfKey(key, m_view.check1());
    m_soundingNote[position - 1] = note;
    m_midi.NoteOn(note);
    m_recorder.AppendTakeEvent(note, TakeEvent::Press);
    redrawHeldNotes();
}

void KeyboardPlayer::Command1_KeyUp(std::int16_t, std::int16_t& keyCode, std::int16_t) {
    const int position = positionOf(keyCode);
    if (position == 0) return;
    release(position);
}

void KeyboardPlayer::releaseHeldKey(std::int16_t keyCode) {
    const int position = positionOf(keyCode);
    if (position == 0 || !keyState.held(position)) return;
    release(position);
}

void KeyboardPlayer::releaseAllHeldKeys() {
    for (int position = 1; position <= int(kKeyTable.size()); ++position)
        if (keyState.held(position)) release(position);
}

void KeyboardPlayer::release(int position) {
    const int key = screenKeyOf(position);
    const bool wasHeld = keyState.held(position);
    keyState.set(position, false);
    m_view.setKeyColour(key, ownColour(key));
    if (!wasHeld) return;

    const int note = m_soundingNote[position - 1];
    m_midi.NoteOff(note);
    m_recorder.AppendTakeEvent(note, TakeEvent::Release);
    m_view.PaintClef();
    redrawHeldNotes();
}

void KeyboardPlayer::redrawHeldNotes() {
    std::array<int, kKeyTable.size()> keys{};
    std::size_t count = 0;
    for (int position = 1; position <= int(kKeyTable.size()); ++position)
        if (keyState.held(position)) keys[count++] = screenKeyOf(position);
    m_view.RedrawHeldNotes(std::span<const int>(keys.data(), count));
}

}  // namespace tonkelin
