#pragma once

#include <QColor>

namespace tonkelin {

// The piano's own rules, shared by the window that shows the keys and the players that play
// them: how many keys there are, which of them are black, the note each plays and the
// colours a key shows. Nothing here knows of widgets, events or MIDI.

// Four octaves from C to B: 28 white keys and 20 black ones.
constexpr int kKeyCount = 48;

// Key colours: a pressed key is red; white and black are the keys' own colours.
inline constexpr QColor kColourRed{255, 0, 0};
inline constexpr QColor kColourWhite{255, 255, 255};
inline constexpr QColor kColourBlack{0, 0, 0};

// Key widths in pixels. A key's width also tells its colour: mouse playing gives a key 16
// pixels wide back black, any other white.
constexpr int kWhiteKeyWidth = 20;
constexpr int kBlackKeyWidth = 16;

constexpr bool isBlackKey(int i) {
    const int p = i % 12;
    return p == 1 || p == 3 || p == 6 || p == 8 || p == 10;
}

// The colour key i has in the layout, and gets back when it is let go.
constexpr QColor ownColour(int i) {
    return isBlackKey(i) ? kColourBlack : kColourWhite;
}

// The MIDI note of key i: key 12 is middle C (60), or C3 (48) in the bass clef, which sounds
// the whole keyboard one octave lower.
constexpr int noteOfKey(int i, int check1) {
    return i + 48 - 12 * check1;
}

}  // namespace tonkelin
