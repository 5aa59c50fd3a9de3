#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/midi/fluidsynth/soundfont_locator.h"

namespace tonkelin {

// The first of readableFiles(); "" if there is none: the SoundFont the tests and benchmarks
// play, where the program tries each in turn.
inline std::string firstReadableFile(const std::vector<std::string>& candidates,
                                     const std::function<bool(const std::string&)>& accept = {}) {
    const std::vector<std::string> found = readableFiles(candidates, accept);
    return found.empty() ? std::string() : found.front();
}

}  // namespace tonkelin
