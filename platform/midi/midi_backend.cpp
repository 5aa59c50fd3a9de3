#include "platform/midi/midi_backend.h"

namespace tonkelin {

int shortMessageLength(std::uint8_t status) {
    switch (status & 0xF0) {
        case 0xC0:
        case 0xD0:
            return 2;
        case 0xF0:
            return status == 0xF1 || status == 0xF3 ? 2 : (status == 0xF2 ? 3 : 1);
        default:
            return 3;
    }
}

}  // namespace tonkelin
