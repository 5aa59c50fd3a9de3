#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/tick_source.h"

namespace tonkelin::test {

// A clock that moves only when the test moves it. The MIDI sink stamps a message when it
// arrives, on the mapper's thread; in the program it arrives within the millisecond it was
// sent in, so before the clock moves the mapper passes on what it was handed (`settle`, when
// the test has a mapper).
class TestClock final : public TickSource {
public:
    explicit TestClock(std::uint32_t start = 0) : m_now(start) {}
    std::uint32_t GetTickCount() override { return m_now.load(); }
    void set(std::uint32_t now) {
        if (settle) settle();
        m_now = now;
    }
    void advance(std::uint32_t ms) {
        if (settle) settle();
        m_now += ms;
    }

    std::function<void()> settle;

private:
    std::atomic<std::uint32_t> m_now;
};

}  // namespace tonkelin::test
