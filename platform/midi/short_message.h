#pragma once

#include <cstdint>

namespace tonkelin {

// A packed short message as the bytes a MIDI destination takes.
struct ShortMessageBytes {
    std::uint8_t data[3] = {0, 0, 0};
    int size = 0;  // 0: nothing to send
};

// Status from bits 0-7, then as many data bytes as the status takes (shortMessageLength),
// each cut to 7 bits. A value without a status byte, or with a SysEx start or end, which no
// short message can carry, gives size 0.
ShortMessageBytes unpackShortMessage(std::uint32_t packed);

}  // namespace tonkelin
