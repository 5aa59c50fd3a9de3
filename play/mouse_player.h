#pragma once

#include <array>
#include <cstdint>

#include "keyboard/piano_keys.h"

namespace tonkelin {

class MidiOutput;
class PianoView;
class Recorder;

// Playing the on-screen keys with the mouse: any button, with any modifiers, anywhere on a
// key plays its note. A press is never tested for a note that already sounds.
class MousePlayer {
public:
    MousePlayer(PianoView& view, MidiOutput& midi, Recorder& recorder);

    // Only the key's index is looked at.
    void Command1_MouseDown(std::int16_t index, std::int16_t button, std::int16_t shift, float x,
                            float y);
    void Command1_MouseUp(std::int16_t index, std::int16_t button, std::int16_t shift, float x,
                          float y);

    // The two halves of a mouse-up, for a release that comes while the press that opened a
    // modal box is still being handled: the note stops at the release, and the key and the
    // staff are shown released once the press has been handled in full.
    void releaseNote(int index);
    void showReleased(int index);

private:
    PianoView& m_view;
    MidiOutput& m_midi;
    Recorder& m_recorder;
    // The note that the last press of each key switched on, or kNoNote before its first
    // press; the release switches off this note whatever the octave button says by then.
    static constexpr int kNoNote = -1;
    std::array<int, kKeyCount> m_soundingNote;
};

}  // namespace tonkelin
