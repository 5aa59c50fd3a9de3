#pragma once

namespace tonkelin {

// Sends the ALSA library's messages ("ALSA lib ..."), from this program's calls and from any
// library's (FluidSynth's ALSA audio driver), to the developers' log instead of stderr. The
// handler is the whole process's; setting it reads no configuration and opens no device.
// Idempotent.
void prepareAlsaLibrary();

}  // namespace tonkelin
