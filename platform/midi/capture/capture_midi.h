#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/midi/midi_backend.h"
#include "platform/tick_source.h"

namespace tonkelin {

// A mapper destination that keeps every message in order with the tick count at which it
// arrived. Tests read it; with present = false it behaves as a system with no MIDI output.
class MidiCapture final : public MidiBackendProvider {
public:
    struct Message {
        std::uint32_t packed;
        std::uint32_t tick;
    };

    explicit MidiCapture(TickSource* clock = nullptr) : m_clock(clock) {}

    unsigned deviceCount() override { return present ? 1u : 0u; }
    std::unique_ptr<MidiBackend> openMapper() override;

    // Just the packed values, in order.
    std::vector<std::uint32_t> packed() const;
    void clear() { messages.clear(); }

    bool present = true;
    int opens = 0;
    int closes = 0;
    bool isOpen = false;
    std::vector<Message> messages;
    // Called after each message is kept, for tests that look at the moment of sending.
    std::function<void(std::uint32_t packed)> onSend;

private:
    TickSource* m_clock;
};

}  // namespace tonkelin
