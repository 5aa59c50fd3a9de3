#pragma once

#include <string>
#include <vector>

#include "platform/midi/midi_destination.h"

namespace tonkelin {

// The built-in synthesizer's name in the route plan and the log.
inline constexpr const char* kFluidSynthDestinationName = "fluidsynth";

// The ways the built-in synthesizer's audio can go: a stream of its own on a PipeWire sound
// server (PipeWireSynthBackend), or one of FluidSynth's audio drivers (FluidSynthBackend, which
// does what each driver needs of this program).
enum class FluidSynthAudio {
    PipeWireStream,
    PulseAudio,
    Jack,
    Alsa,
};

// One way of the built-in synthesizer's audio.
struct FluidSynthAudioWay {
    FluidSynthAudio audio;
    // FluidSynth's name of the driver (its setting "audio.driver"); for the stream of our own,
    // its name in the log.
    const char* driver;
    // Tried only when the look found this server running.
    MidiServer needsRunning = MidiServer::None;
};

// Tried only when the sound server is PipeWire.
inline constexpr FluidSynthAudioWay kPipeWireStreamWay{FluidSynthAudio::PipeWireStream,
                                                       "pipewire-stream"};
inline constexpr FluidSynthAudioWay kPulseAudioWay{FluidSynthAudio::PulseAudio, "pulseaudio"};
// A JACK server that does not answer would hang the synthesizer's open on it.
inline constexpr FluidSynthAudioWay kJackAudioWay{FluidSynthAudio::Jack, "jack", MidiServer::Jack};
inline constexpr FluidSynthAudioWay kAlsaAudioWay{FluidSynthAudio::Alsa, "alsa"};

// The ways in the order they are tried; a route's MidiVia::way is an index into this list.
inline constexpr FluidSynthAudioWay kFluidSynthAudioWays[] = {
    kPipeWireStreamWay,
    kPulseAudioWay,
    kJackAudioWay,
    kAlsaAudioWay,
};

// The built-in synthesizer with each General MIDI SoundFont in turn, most preferred first (a
// file may look like a SoundFont and still not load), on each of kFluidSynthAudioWays (the
// stream of its own only when the sound server is PipeWire). It counts as one output whatever
// the number of SoundFonts, and as none without one.
MidiOffer fluidSynthOffer(const std::vector<std::string>& soundFonts,
                          bool soundServerIsPipeWire = false);

// The ways a route of the built-in synthesizer's names.
std::vector<FluidSynthAudioWay> fluidSynthAudioWays(const MidiRoute& route);

}  // namespace tonkelin
