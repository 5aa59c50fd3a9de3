#include "platform/midi/fluidsynth/soundfont_locator.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tonkelin {

namespace {

// Debian's choices (FluidSynth's own default, then the sf2 alternative, then the packages'
// files), then the name other distributions give their default.
constexpr const char* kSystemSoundFonts[] = {
    "/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/soundfonts/default.sf2",
};

}  // namespace

std::vector<std::string> soundFontCandidates(const std::string& fluidSynthDefault) {
    std::vector<std::string> candidates;
    if (!fluidSynthDefault.empty()) candidates.push_back(fluidSynthDefault);
    for (const char* path : kSystemSoundFonts) {
        if (std::find(candidates.begin(), candidates.end(), path) == candidates.end()) {
            candidates.emplace_back(path);
        }
    }
    return candidates;
}

std::vector<std::string> readableFiles(const std::vector<std::string>& candidates,
                                       const std::function<bool(const std::string&)>& accept) {
    std::vector<std::string> found;
    std::vector<std::filesystem::path> files;
    for (const std::string& path : candidates) {
        if (path.empty()) continue;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) continue;
        const std::filesystem::path file = std::filesystem::canonical(path, error);
        if (error || std::find(files.begin(), files.end(), file) != files.end()) continue;
        if (!std::ifstream(path, std::ios::binary).good()) continue;
        if (accept && !accept(path)) continue;
        found.push_back(path);
        files.push_back(file);
    }
    return found;
}

}  // namespace tonkelin
