#pragma once

#include <array>
#include <cstdint>

#include "platform/input/key_translation.h"

namespace tonkelin {

// The computer keys that play, by virtual-key code, in the order of their positions (from 1)
// in the held-key record. Position n plays and lights on-screen key n + kScreenKeyOffset, so
// a computer key always plays the note of the key that it lights: Z is middle C.
inline constexpr std::array<std::int16_t, 17> kKeyTable = {
    'Z',            // C (middle C)
    'S',            // C#
    'X',            // D
    'D',            // D#
    'C',            // E
    'V',            // F
    'G',            // F#
    'B',            // G
    'H',            // G#
    'N',            // A
    'J',            // A#
    'M',            // B
    VK_OEM_COMMA,   // C
    'L',            // C#
    VK_OEM_PERIOD,  // D
    VK_OEM_PLUS,    // D#, the key right of L on a Japanese layout
    VK_OEM_2,       // E, slash
};
inline constexpr int kScreenKeyOffset = 11;

// The position of a key code in the table, or 0 for a key that plays nothing.
constexpr int positionOf(std::int16_t keyCode) {
    for (std::size_t i = 0; i < kKeyTable.size(); ++i)
        if (kKeyTable[i] == keyCode) return int(i) + 1;
    return 0;
}

// The on-screen key that the computer key at this position lights and plays.
constexpr int screenKeyOf(int position) {
    return position + kScreenKeyOffset;
}

}  // namespace tonkelin
