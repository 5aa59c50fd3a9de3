#include "platform/midi/short_message.h"

#include "platform/midi/midi_backend.h"

namespace tonkelin {

namespace {

constexpr std::uint8_t kSysExStart = 0xF0;
constexpr std::uint8_t kSysExEnd = 0xF7;

}  // namespace

ShortMessageBytes unpackShortMessage(std::uint32_t packed) {
    ShortMessageBytes bytes;
    const auto status = static_cast<std::uint8_t>(packed & 0xFF);
    if (status < 0x80 || status == kSysExStart || status == kSysExEnd) return bytes;
    bytes.size = shortMessageLength(status);
    bytes.data[0] = status;
    for (int i = 1; i < bytes.size; ++i) {
        bytes.data[i] = static_cast<std::uint8_t>((packed >> (8 * i)) & 0x7F);
    }
    return bytes;
}

}  // namespace tonkelin
