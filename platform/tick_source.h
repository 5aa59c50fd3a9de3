#pragma once

#include <cstdint>

namespace tonkelin {

// Stand-in for the system's millisecond tick count: a 32-bit count that wraps.
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual std::uint32_t GetTickCount() = 0;
};

// Milliseconds of the monotonic clock, truncated to 32 bits.
class SteadyTickSource final : public TickSource {
public:
    std::uint32_t GetTickCount() override;
};

}  // namespace tonkelin
