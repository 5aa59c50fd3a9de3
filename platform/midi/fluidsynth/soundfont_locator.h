#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tonkelin {

// Where the system's General MIDI SoundFont may be, most preferred first: the file the
// FluidSynth library is configured with (may be empty), the distribution's default-GM
// link, then the General MIDI SoundFonts the distribution ships. No path comes twice.
std::vector<std::string> soundFontCandidates(const std::string& fluidSynthDefault);

// The candidates that are readable regular files (links followed) and that `accept`, when
// given, takes, in their order; a file reached by an earlier candidate (through a link) is
// left out.
std::vector<std::string> readableFiles(const std::vector<std::string>& candidates,
                                       const std::function<bool(const std::string&)>& accept = {});

}  // namespace tonkelin
