#pragma once

#include <string>
#include <vector>

#include "platform/midi/midi_destination.h"

namespace tonkelin {

// The ALSA sequencer's name in the route plan and the log.
inline constexpr const char* kAlsaDestinationName = "alsa";

// Port capability and type bits as the ALSA sequencer reports them; the ALSA look checks
// that they equal the library's own constants.
inline constexpr unsigned kAlsaCapWrite = 1u << 1;
inline constexpr unsigned kAlsaCapSubsWrite = 1u << 6;
inline constexpr unsigned kAlsaCapNoExport = 1u << 7;
inline constexpr unsigned kAlsaTypeMidiGeneric = 1u << 1;
inline constexpr unsigned kAlsaTypeMidiGm = 1u << 2;
inline constexpr unsigned kAlsaTypeMidiGs = 1u << 3;
inline constexpr unsigned kAlsaTypeMidiXg = 1u << 4;
inline constexpr unsigned kAlsaTypeMidiMt32 = 1u << 5;
inline constexpr unsigned kAlsaTypeMidiGm2 = 1u << 6;
inline constexpr unsigned kAlsaTypeSynth = 1u << 10;
inline constexpr unsigned kAlsaTypeDirectSample = 1u << 11;
inline constexpr unsigned kAlsaTypeSample = 1u << 12;
inline constexpr unsigned kAlsaTypeHardware = 1u << 16;
inline constexpr unsigned kAlsaTypeSoftware = 1u << 17;
inline constexpr unsigned kAlsaTypeSynthesizer = 1u << 18;
inline constexpr unsigned kAlsaTypePort = 1u << 19;
inline constexpr unsigned kAlsaTypeApplication = 1u << 20;

// One port of the ALSA sequencer.
struct AlsaPortInfo {
    int client = 0;
    int port = 0;
    std::string clientName;
    std::string portName;
    unsigned type = 0;
    unsigned capability = 0;
};

// What a look at the ALSA sequencer found.
struct AlsaSequencerLook {
    bool present = false;
    int ownClient = -1;               // the looking client itself
    std::vector<AlsaPortInfo> ports;  // in the sequencer's order
};

// A synthesizer or hardware MIDI output that takes our subscription; never a through port,
// a sound server's bridge, or ourselves.
bool isAlsaDestination(const AlsaPortInfo& port, int ownClient);

// The first ALSA synth or hardware port, in the sequencer's order ("client:port"); every such
// port counts as an output. Nothing when the sequencer is not there.
MidiOffer alsaOffer(const AlsaSequencerLook& look);

// The lost destination `lost`, if the look finds a port of the same names again (its
// "client:port" numbers may be new: a program that starts again gets a new client number).
std::optional<MidiRoute> alsaReturned(const AlsaSequencerLook& look, const MidiRoute& lost);

}  // namespace tonkelin
