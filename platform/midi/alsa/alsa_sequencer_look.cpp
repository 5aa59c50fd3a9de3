/*
 * Takes a snapshot of the sequencer's clients and ports by opening a short-lived client and
 * walking two nested queries. The handles are owned by unique_ptr, so an early return frees what
 * was acquired up to then, and the snapshot outlives them because it holds copies. A result with
 * present false means that the sequencer could not be reached or the query records could not be
 * allocated.
 */
#include "platform/midi/alsa/alsa_sequencer_look.h"

#include <alsa/asoundlib.h>

#include <filesystem>
#include <memory>

#include "platform/midi/alsa_environment.h"

namespace tonkelin {

// The route rules use their own copies of these bits; one that differed would make them misread
// ports, so a mismatch stops the build.
static_assert(kAlsaCapWrite == SND_SEQ_PORT_CAP_WRITE);
static_assert(kAlsaCapSubsWrite == SND_SEQ_PORT_CAP_SUBS_WRITE);
static_assert(kAlsaCapNoExport == SND_SEQ_PORT_CAP_NO_EXPORT);
static_assert(kAlsaTypeMidiGeneric == SND_SEQ_PORT_TYPE_MIDI_GENERIC);
static_assert(kAlsaTypeMidiGm == SND_SEQ_PORT_TYPE_MIDI_GM);
static_assert(kAlsaTypeMidiGs == SND_SEQ_PORT_TYPE_MIDI_GS);
static_assert(kAlsaTypeMidiXg == SND_SEQ_PORT_TYPE_MIDI_XG);
static_assert(kAlsaTypeMidiMt32 == SND_SEQ_PORT_TYPE_MIDI_MT32);
static_assert(kAlsaTypeMidiGm2 == SND_SEQ_PORT_TYPE_MIDI_GM2);
static_assert(kAlsaTypeSynth == SND_SEQ_PORT_TYPE_SYNTH);
static_assert(kAlsaTypeDirectSample == SND_SEQ_PORT_TYPE_DIRECT_SAMPLE);
static_assert(kAlsaTypeSample == SND_SEQ_PORT_TYPE_SAMPLE);
static_assert(kAlsaTypeHardware == SND_SEQ_PORT_TYPE_HARDWARE);
static_assert(kAlsaTypeSoftware == SND_SEQ_PORT_TYPE_SOFTWARE);
static_assert(kAlsaTypeSynthesizer == SND_SEQ_PORT_TYPE_SYNTHESIZER);
static_assert(kAlsaTypePort == SND_SEQ_PORT_TYPE_PORT);
static_assert(kAlsaTypeApplication == SND_SEQ_PORT_TYPE_APPLICATION);

namespace {

constexpr const char* kSequencerDevice = "/dev/snd/seq";

struct SeqCloser {
    void operator()(snd_seq_t* seq) const { snd_seq_close(seq); }
};
struct ClientInfoFree {
    void operator()(snd_seq_client_info_t* info) const { snd_seq_client_info_free(info); }
};
struct PortInfoFree {
    void operator()(snd_seq_port_info_t* info) const { snd_seq_port_info_free(info); }
};

}  // namespace

AlsaSequencerLook lookAtAlsaSequencer() {
    AlsaSequencerLook look;
    // Without the kernel's sequencer device there is nothing to ask, and reading ALSA's
    // configuration to find that out costs more than the rest of the look.
    std::error_code error;
    // The error_code overload does not throw; a check that fails reads as false, the same as a
    // missing device.
    if (!std::filesystem::exists(kSequencerDevice, error)) return look;
    prepareAlsaLibrary();
    snd_seq_t* rawSeq = nullptr;
    if (snd_seq_open(&rawSeq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0) return look;
    std::unique_ptr<snd_seq_t, SeqCloser> seq(rawSeq);

    snd_seq_client_info_t* rawClient = nullptr;
    snd_seq_port_info_t* rawPort = nullptr;
    if (snd_seq_client_info_malloc(&rawClient) < 0) return look;
    std::unique_ptr<snd_seq_client_info_t, ClientInfoFree> client(rawClient);
    if (snd_seq_port_info_malloc(&rawPort) < 0) return look;
    std::unique_ptr<snd_seq_port_info_t, PortInfoFree> port(rawPort);

    // Set only once everything needed for the walk is in hand; a sequencer without any ports still
    // counts as present.
    look.present = true;
    look.ownClient = snd_seq_client_id(seq.get());
    // The query looks for the next number above the one in the record, so -1 makes client 0 the
    // first candidate.
    snd_seq_client_info_set_client(client.get(), -1);
    while (snd_seq_query_next_client(seq.get(), client.get()) >= 0) {
        const int clientId = snd_seq_client_info_get_client(client.get());
        const std::string clientName = snd_seq_client_info_get_name(client.get());
        snd_seq_port_info_set_client(port.get(), clientId);
        // Reset for each client: otherwise the search would go on from the previous client's last
        // port number and skip the lower ones.
        snd_seq_port_info_set_port(port.get(), -1);
        while (snd_seq_query_next_port(seq.get(), port.get()) >= 0) {
            look.ports.push_back({
                clientId,
                snd_seq_port_info_get_port(port.get()),
                clientName,
                snd_seq_port_info_get_name(port.get()),
                snd_seq_port_info_get_type(port.get()),
                snd_seq_port_info_get_capability(port.get()),
            });
        }
    }
    return look;
}

}  // namespace tonkelin
