#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace tonkelin {

// How long a call into a library that waits for another process (a JACK server) may take
// before the program gives up on it.
inline constexpr std::chrono::milliseconds kForeignCallLimit{1000};

// Runs `work` on a thread of its own and waits at most `limit` for it to end. False: it is
// still running and has been left to itself, so `work` must own (capture by value) all it
// uses; a thread stuck in a library is never waited for again.
bool runWithin(std::chrono::milliseconds limit, std::function<void()> work);

// Keeps an object that a call left running may still use until the program ends. It stays
// reachable, so leak checkers do not count it.
void keepForever(std::shared_ptr<void> object);

}  // namespace tonkelin
