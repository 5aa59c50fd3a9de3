#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/midi/midi_backend.h"
#include "platform/tick_source.h"

namespace tonkelin {

// A mapper destination that keeps every message in order with the tick count at which it
// arrived. Tests read it; with present = false it behaves as a system with no MIDI output.
//
// The mapper opens it, sends to it and closes it on its own thread, so what it keeps is read
// under a lock, and a reading is as fresh as the last Winmm::flush(): a test flushes before
// it reads, clears or moves the clock, as a message is stamped when it arrives.
class MidiCapture final : public MidiBackendProvider {
public:
    struct Message {
        std::uint32_t packed;
        std::uint32_t tick;
    };
    using SendHook = std::function<void(std::uint32_t packed)>;

    explicit MidiCapture(TickSource* clock = nullptr) : m_clock(clock) {}

    unsigned deviceCount() override { return present ? 1u : 0u; }
    std::unique_ptr<MidiBackend> openBackend() override;

    // What arrived since the last clear, in order.
    std::vector<Message> messages() const;
    // Just the packed values, in order.
    std::vector<std::uint32_t> packed() const;
    // What arrived since the last clear or take, which is then forgotten.
    std::vector<Message> take();
    void clear();

    int opens() const;
    int closes() const;
    bool isOpen() const;

    // Called on the mapper's thread after each message is kept, for tests that look at the
    // sink (whether it is open) at the moment of sending; empty for none.
    void setOnSend(SendHook hook);

    // Read when the mapper opens; set it before.
    bool present = true;

private:
    friend class CaptureBackend;
    void opened();
    void keep(std::uint32_t packed);
    void closed();

    TickSource* m_clock;
    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
    int m_opens = 0;
    int m_closes = 0;
    bool m_isOpen = false;
    SendHook m_onSend;
};

}  // namespace tonkelin
