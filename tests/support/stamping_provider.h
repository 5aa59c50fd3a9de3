#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/midi/midi_backend.h"

namespace tonkelin::test {

// A mapper destination that notes the moment (steady clock) each message reaches it, on the
// mapper's thread. Around another provider it opens that one's destination and notes the
// moment it has taken each message (for the JACK port: the message in the port's queue).
class StampingProvider final : public MidiBackendProvider {
public:
    using Clock = std::chrono::steady_clock;

    // Without `inner` the messages go no further.
    explicit StampingProvider(MidiBackendProvider* inner = nullptr) : m_inner(inner) {}

    unsigned deviceCount() override;
    std::unique_ptr<MidiBackend> openBackend() override;
    // The inner provider's destination that came back, stamped as any other; never without one.
    std::unique_ptr<MidiBackend> openReturned(const std::function<void()>& makeRoom) override;

    // Messages that have arrived so far.
    std::uint64_t count() const { return m_count.load(std::memory_order_acquire); }
    // Waits, spinning, until more than `seen` messages have arrived, at most `limit`; then the
    // moment the latest arrived.
    std::optional<Clock::time_point> waitPast(std::uint64_t seen,
                                              std::chrono::nanoseconds limit) const;

    // Keeps the moment of every message from now on, room made for `expected` of them.
    void keepAll(std::size_t expected);
    std::vector<Clock::time_point> kept() const;

private:
    class Backend;
    void stamp();

    MidiBackendProvider* m_inner;
    std::atomic<std::uint64_t> m_count{0};
    std::atomic<Clock::rep> m_last{0};
    mutable std::mutex m_mutex;
    bool m_keepAll = false;
    std::vector<Clock::time_point> m_kept;
};

}  // namespace tonkelin::test
