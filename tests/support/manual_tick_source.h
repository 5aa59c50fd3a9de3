#pragma once

#include <cstdint>

#include "platform/tick_source.h"

namespace tonkelin {

// A clock that moves only when told to; for tests and benchmarks.
class ManualTickSource final : public TickSource {
public:
    explicit ManualTickSource(std::uint32_t start = 0) : m_now(start) {}
    std::uint32_t GetTickCount() override { return m_now; }
    void set(std::uint32_t now) { m_now = now; }
    void advance(std::uint32_t ms) { m_now += ms; }

private:
    std::uint32_t m_now;
};

}  // namespace tonkelin
