#pragma once

#include <string>
#include <vector>

#include "platform/midi/midi_destination.h"

namespace tonkelin {

// The built-in synthesizer's name in the route plan and the log.
inline constexpr const char* kFluidSynthDestinationName = "fluidsynth";

// The way of the built-in synthesizer's own PipeWire stream (PipeWireSynthBackend), not one of
// FluidSynth's audio drivers.
inline constexpr const char* kPipeWireStreamWay = "pipewire-stream";

// The built-in synthesizer with each General MIDI SoundFont in turn, most preferred first (a
// file may look like a SoundFont and still not load): into a stream of its own when the sound
// server is PipeWire, then on the audio drivers PulseAudio, JACK when the JACK look found a
// server that answers, then ALSA. It counts as one output whatever the number of SoundFonts,
// and as none without one.
MidiOffer fluidSynthOffer(const std::vector<std::string>& soundFonts,
                          bool soundServerIsPipeWire = false);

}  // namespace tonkelin
