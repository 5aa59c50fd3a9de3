#pragma once

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

namespace tonkelin {

// The libvorbisfile functions that decode an SF3 SoundFont's samples. Loaded only when an SF3
// is read: a program with an SF2, or with no built-in synthesizer, never loads it.
struct VorbisLibrary {
    decltype(&::ov_open_callbacks) open_callbacks = nullptr;
    decltype(&::ov_clear) clear = nullptr;
    decltype(&::ov_info) info = nullptr;
    decltype(&::ov_pcm_total) pcm_total = nullptr;
    decltype(&::ov_read_float) read_float = nullptr;
};

// libvorbisfile, loaded on the first call from any thread; null when it is missing or lacks a
// function (then an SF3 gives no synthesizer). Never unloaded.
const VorbisLibrary* vorbisLibrary();

}  // namespace tonkelin
