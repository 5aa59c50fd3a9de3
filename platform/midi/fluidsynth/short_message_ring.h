#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tonkelin {

// A wait-free queue of packed short messages from one thread to one other: the mapper's
// thread puts, the audio callback takes. Neither side ever waits or allocates; a full ring
// refuses the message and the sender deals with it.
class ShortMessageRing {
public:
    static constexpr std::size_t kCapacity = 1024;

    // Producer only. False when full.
    bool push(std::uint32_t message) {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        const std::size_t next = (tail + 1) % kCapacity;
        if (next == m_head.load(std::memory_order_acquire)) return false;
        m_slots[tail] = message;
        m_tail.store(next, std::memory_order_release);
        return true;
    }

    // Consumer only. False when empty.
    bool pop(std::uint32_t& message) {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        if (head == m_tail.load(std::memory_order_acquire)) return false;
        message = m_slots[head];
        m_head.store((head + 1) % kCapacity, std::memory_order_release);
        return true;
    }

private:
    std::array<std::uint32_t, kCapacity> m_slots{};
    alignas(64) std::atomic<std::size_t> m_head{0};
    alignas(64) std::atomic<std::size_t> m_tail{0};
};

}  // namespace tonkelin
