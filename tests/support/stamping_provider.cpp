#include "tests/support/stamping_provider.h"

#include <thread>

namespace tonkelin::test {

class StampingProvider::Backend final : public MidiBackend {
public:
    Backend(StampingProvider& owner, std::unique_ptr<MidiBackend> inner)
        : m_owner(owner), m_inner(std::move(inner)) {}
    void sendShortMessage(std::uint32_t packed) override {
        if (m_inner) m_inner->sendShortMessage(packed);
        m_owner.stamp();
    }
    std::string describe() const override {
        return m_inner ? "stamps after " + m_inner->describe() : "stamps";
    }

private:
    StampingProvider& m_owner;
    std::unique_ptr<MidiBackend> m_inner;
};

unsigned StampingProvider::deviceCount() {
    return m_inner ? m_inner->deviceCount() : 1u;
}

std::unique_ptr<MidiBackend> StampingProvider::openBackend() {
    if (!m_inner) return std::make_unique<Backend>(*this, nullptr);
    std::unique_ptr<MidiBackend> inner = m_inner->openBackend();
    if (!inner) return nullptr;
    return std::make_unique<Backend>(*this, std::move(inner));
}

std::unique_ptr<MidiBackend> StampingProvider::openReturned(const std::function<void()>& makeRoom) {
    if (!m_inner) return nullptr;
    std::unique_ptr<MidiBackend> inner = m_inner->openReturned(makeRoom);
    if (!inner) return nullptr;
    return std::make_unique<Backend>(*this, std::move(inner));
}

void StampingProvider::stamp() {
    const Clock::time_point now = Clock::now();
    m_last.store(now.time_since_epoch().count(), std::memory_order_relaxed);
    {
        std::lock_guard lock(m_mutex);
        if (m_keepAll) m_kept.push_back(now);
    }
    m_count.fetch_add(1, std::memory_order_release);
}

std::optional<StampingProvider::Clock::time_point> StampingProvider::waitPast(
    std::uint64_t seen, std::chrono::nanoseconds limit) const {
    const Clock::time_point giveUp = Clock::now() + limit;
    while (count() <= seen) {
        if (Clock::now() > giveUp) return std::nullopt;
        std::this_thread::yield();
    }
    return Clock::time_point(Clock::duration(m_last.load(std::memory_order_relaxed)));
}

void StampingProvider::keepAll(std::size_t expected) {
    std::lock_guard lock(m_mutex);
    m_keepAll = true;
    m_kept.clear();
    m_kept.reserve(expected);
}

std::vector<StampingProvider::Clock::time_point> StampingProvider::kept() const {
    std::lock_guard lock(m_mutex);
    return m_kept;
}

}  // namespace tonkelin::test
