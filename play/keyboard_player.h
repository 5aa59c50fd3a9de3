#pragma once

#include <array>
#include <cstdint>

#include "play/key_state.h"
#include "play/key_table.h"

namespace tonkelin {

class MidiOutput;
class PianoView;
class Recorder;

// Playing with the computer keyboard: key-downs and key-ups of the focused key button
// become notes, lit keys, take lines and heads on the staff. Owns the held-key record.
class KeyboardPlayer {
public:
    KeyboardPlayer(PianoView& view, MidiOutput& midi, Recorder& recorder);

    // A key-down or key-up of the key button `index` that has the focus. Only the key code is
    // looked at; auto-repeated key-downs come here too and only light the key again.
    void Command1_KeyDown(std::int16_t index, std::int16_t& keyCode, std::int16_t shift);
    void Command1_KeyUp(std::int16_t index, std::int16_t& keyCode, std::int16_t shift);

    // The key-up of a held key that came while no key button had the focus: it is released
    // as by Command1_KeyUp. A key that is not held is left alone.
    void releaseHeldKey(std::int16_t keyCode);
    // Every held key is released as by its key-up, in the order of the key table.
    void releaseAllHeldKeys();

    KeyState keyState;

private:
    void release(int position);
    void redrawHeldNotes();

    PianoView& m_view;
    MidiOutput& m_midi;
    Recorder& m_recorder;
    // The note that the press of each held key switched on, by table position - 1; its
    // release switches off this note whatever the octave button says by then.
    std::array<int, kKeyTable.size()> m_soundingNote{};
};

}  // namespace tonkelin
