#pragma once

#include <chrono>

namespace tonkelin::test {

// How long a test waits for the MIDI mapper to pass on what it was handed before it gives
// up: far longer than a message takes, even in a sanitizer build on a busy machine.
inline constexpr std::chrono::milliseconds kFlushLimit{30000};

}  // namespace tonkelin::test
