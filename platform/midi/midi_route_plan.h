#pragma once

#include <string>
#include <vector>

namespace tonkelin {

// Name of our MIDI client and output port, as other programs see them.
inline constexpr const char* kMidiClientName = "Tonkelin";

// Port capability and type bits as the ALSA sequencer reports them; the ALSA probe checks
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

// One MIDI input port of the JACK server.
struct JackPortInfo {
    std::string name;  // "client:port"
    bool physical = false;
    std::vector<std::string> aliases;
};

// What the system offers for MIDI output at the moment the mapper looks.
struct MidiDiscovery {
    bool alsaPresent = false;
    int alsaOwnClient = -1;  // the looking client itself
    std::vector<AlsaPortInfo> alsaPorts;
    bool jackRunning = false;
    std::vector<JackPortInfo> jackMidiInputs;  // in the server's order
    // General MIDI SoundFonts, most preferred first; empty: none found.
    std::vector<std::string> soundFonts;
};

enum class MidiRouteKind { AlsaPort, JackPort, EmbeddedSynth };

// A destination the mapper can try to open.
struct MidiRoute {
    MidiRouteKind kind = MidiRouteKind::EmbeddedSynth;
    // ALSA: "client:port"; JACK: the full port name; embedded synth: the SoundFont file.
    std::string target;
    // Embedded synth only: the audio drivers to try, in order.
    std::vector<std::string> audioDrivers;

    bool operator==(const MidiRoute&) const = default;
};

// A synthesiser or hardware MIDI output that takes our subscription; never a through port,
// a sound server's bridge, or ourselves.
bool isAlsaDestination(const AlsaPortInfo& port, int ownClient);

// A MIDI input of another program or device; never a through port or a bridge that mirrors
// the ALSA sequencer.
bool isJackDestination(const JackPortInfo& port);

// The destinations to try, best first: the first ALSA synth or hardware port, then the first
// JACK MIDI input (physical ones before others), then the embedded synth with each SoundFont
// in turn (a file may look like a SoundFont and still not load). Empty: silence.
std::vector<MidiRoute> planMidiRoutes(const MidiDiscovery& discovery);

// How many outputs the mapper could use: every ALSA and JACK destination, and the embedded
// synth (one, whatever the number of SoundFonts) when a SoundFont is there.
unsigned usableOutputCount(const MidiDiscovery& discovery);

}  // namespace tonkelin
