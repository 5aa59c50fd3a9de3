#include "platform/midi/fluidsynth/pipewire_synth_backend.h"

#include <spa/param/audio/format-utils.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/log.h"
#include "platform/midi/fluidsynth/fluidsynth_engine.h"
#include "platform/midi/fluidsynth/pipewire_library.h"
#include "platform/midi/fluidsynth/short_message_ring.h"
#include "platform/midi/midi_destination.h"
#include "platform/midi/play_presence_signal.h"

namespace tonkelin {

namespace {

constexpr int kChannels = 2;
constexpr std::uint32_t kFrameBytes = kChannels * sizeof(float);
constexpr int kProgramChange = 0xC0;

}  // namespace

struct PipeWireSynthBackend::Stream {
    Stream(const PipeWireLibrary& library, std::unique_ptr<FluidSynthEngine> synth)
        : pw(library), engine(std::move(synth)) {}

    // Taken by the mapper's thread until it has it; only tried by the callback.
    void holdSynth() {
        while (synthHeld.test_and_set(std::memory_order_acquire)) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    void releaseSynth() { synthHeld.clear(std::memory_order_release); }
    // With the synthesizer held: the messages that came before, in their order.
    void applyQueued() {
        std::uint32_t message = 0;
        while (queued.pop(message)) engine->handleShortMessage(message);
    }

    const PipeWireLibrary& pw;
    const std::unique_ptr<FluidSynthEngine> engine;
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook coreListener{};
    spa_hook streamListener{};
    // On the loop's thread: the window's word has changed; the rest comes after a while.
    spa_source* presenceChanged = nullptr;
    spa_source* restTimer = nullptr;
    std::shared_ptr<PlayPresenceSignal> presence;
    bool active = true;

    ShortMessageRing queued;
    std::atomic_flag synthHeld = ATOMIC_FLAG_INIT;
    std::atomic<int> state{PW_STREAM_STATE_CONNECTING};
    std::atomic<bool> gone{false};
};

namespace {

using Stream = PipeWireSynthBackend::Stream;

// PipeWire's realtime thread: one cycle of sound.
void onProcess(void* data) {
    auto& s = *static_cast<Stream*>(data);
    pw_buffer* buffer = s.pw.stream_dequeue_buffer(s.stream);
    if (buffer == nullptr) return;
    spa_data& out = buffer->buffer->datas[0];
    if (out.data == nullptr) {
        s.pw.stream_queue_buffer(s.stream, buffer);
        return;
    }
    std::uint32_t frames = out.maxsize / kFrameBytes;
    if (buffer->requested != 0 && buffer->requested < frames) frames = buffer->requested;
    auto* samples = static_cast<float*>(out.data);
    if (s.synthHeld.test_and_set(std::memory_order_acquire)) {
        // The mapper's thread is changing the program: this cycle is silent.
        std::memset(samples, 0, frames * kFrameBytes);
    } else {
        s.applyQueued();
        s.engine->renderInterleaved(samples, int(frames));
        s.releaseSynth();
    }
    out.chunk->offset = 0;
    out.chunk->stride = kFrameBytes;
    out.chunk->size = frames * kFrameBytes;
    s.pw.stream_queue_buffer(s.stream, buffer);
}

void onStateChanged(void* data, pw_stream_state /*old*/, pw_stream_state state, const char* error) {
    auto& s = *static_cast<Stream*>(data);
    s.state.store(state);
    if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) {
        qCDebug(lcTonkelin) << "PipeWire stream ends:" << (error != nullptr ? error : "");
        s.gone.store(true);
    }
}

void onCoreError(void* data, std::uint32_t id, int /*seq*/, int res, const char* message) {
    auto& s = *static_cast<Stream*>(data);
    // The connection itself has broken: PipeWire stopped.
    if (id == PW_ID_CORE && res == -EPIPE) {
        qCDebug(lcTonkelin) << "PipeWire has gone:" << (message != nullptr ? message : "");
        s.gone.store(true);
    }
}

pw_stream_events streamEvents() {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = onStateChanged;
    events.process = onProcess;
    return events;
}
const pw_stream_events kStreamEvents = streamEvents();

pw_core_events coreEvents() {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = onCoreError;
    return events;
}
const pw_core_events kCoreEvents = coreEvents();

void setActive(Stream& s, bool active) {
    if (s.active == active) return;
    s.active = active;
    // The graph sets its pace anew when a node's latency changes, not when a node comes back:
    // so the stream asks for the graph's own pace before it leaves, and for its small quantum
    // once it is back.
    const spa_dict_item latency[] = {
        SPA_DICT_ITEM_INIT(PW_KEY_NODE_LATENCY, active ? PipeWireSynthBackend::kNodeLatency
                                                       : PipeWireSynthBackend::kRestingLatency)};
    const spa_dict properties = SPA_DICT_INIT_ARRAY(latency);
    if (active) {
        s.pw.stream_set_active(s.stream, true);
        s.pw.stream_update_properties(s.stream, &properties);
    } else {
        s.pw.stream_update_properties(s.stream, &properties);
        s.pw.stream_set_active(s.stream, false);
    }
    qCDebug(lcTonkelin) << (active ? "PipeWire stream plays" : "PipeWire stream rests");
}

void onRestTimer(void* data, std::uint64_t /*expirations*/) {
    auto& s = *static_cast<Stream*>(data);
    if (!s.presence->userCanPlay()) setActive(s, false);
}

void onPresenceChanged(void* data, std::uint64_t /*count*/) {
    auto& s = *static_cast<Stream*>(data);
    pw_loop* loop = s.pw.thread_loop_get_loop(s.loop);
    if (s.presence->userCanPlay()) {
        pw_loop_update_timer(loop, s.restTimer, nullptr, nullptr, false);
        setActive(s, true);
    } else {
        timespec after{
            std::chrono::duration_cast<std::chrono::seconds>(PipeWireSynthBackend::kRestAfter)
                .count(),
            0};
        pw_loop_update_timer(loop, s.restTimer, &after, nullptr, false);
    }
}

void destroy(Stream& s) {
    // The loop's thread first: nothing of PipeWire's runs on our objects after this, but the
    // realtime thread, which the stream's end takes off its work.
    if (s.loop != nullptr) s.pw.thread_loop_stop(s.loop);
    if (s.stream != nullptr) s.pw.stream_destroy(s.stream);
    if (s.core != nullptr) s.pw.core_disconnect(s.core);
    if (s.context != nullptr) s.pw.context_destroy(s.context);
    if (s.loop != nullptr) s.pw.thread_loop_destroy(s.loop);
}

}  // namespace

PipeWireSynthBackend::PipeWireSynthBackend(std::unique_ptr<Stream> stream)
    : m_stream(std::move(stream)) {}

std::unique_ptr<PipeWireSynthBackend> PipeWireSynthBackend::open(const std::string& soundFont) {
    const PipeWireLibrary* pw = pipeWireLibrary();
    if (pw == nullptr) return nullptr;
    // The SoundFont is read only once PipeWire has taken the stream.
    std::unique_ptr<FluidSynthEngine> engine =
        FluidSynthEngine::createUnloaded(soundFont, kSampleRate, FluidSynthEngine::ApiLock::Off);
    if (!engine) return nullptr;
    std::unique_ptr<PipeWireSynthBackend> backend(
        new PipeWireSynthBackend(std::make_unique<Stream>(*pw, std::move(engine))));
    Stream& s = *backend->m_stream;

    s.loop = pw->thread_loop_new("tonkelin-pipewire", nullptr);
    if (s.loop == nullptr) return nullptr;
    // The process callback runs on the context's data thread, which must be a realtime
    // thread: at 64 frames the graph gives each node 1.3 ms, and a thread of the ordinary
    // class is woken late now and then on a busy desktop, a cycle lost each time. From 1.3.81
    // on every client's data thread is realtime; before that only the configuration for
    // realtime clients (client-rt.conf, as PipeWire's own ALSA plugin and JACK face use)
    // makes it so, the right granted by RTKit or the limits of the user's groups.
    pw_loop* loop = pw->thread_loop_get_loop(s.loop);
    if (!pipeWireDataThreadIsRealtime(pw->get_library_version())) {
        s.context = pw->context_new(
            loop, pw->properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    }
    if (s.context == nullptr) s.context = pw->context_new(loop, nullptr, 0);
    if (s.context == nullptr) return nullptr;
    if (pw->thread_loop_start(s.loop) < 0) return nullptr;

    pw->thread_loop_lock(s.loop);
    // A local socket: the connect is answered at once, or fails at once.
    s.core = pw->context_connect(s.context, nullptr, 0);
    bool started = false;
    if (s.core != nullptr) {
        pw_core_add_listener(s.core, &s.coreListener, &kCoreEvents, &s);
        pw_properties* properties = pw->properties_new(
            PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE,
            "Music", PW_KEY_APP_NAME, kMidiClientName, PW_KEY_APP_ID, TONKELIN_APP_ID,
            PW_KEY_APP_ICON_NAME, TONKELIN_APP_ID, PW_KEY_NODE_NAME, kMidiClientName,
            PW_KEY_NODE_DESCRIPTION, kMidiClientName, PW_KEY_MEDIA_NAME, "Built-in synthesizer",
            PW_KEY_NODE_LATENCY, kNodeLatency, nullptr);
        s.stream = pw->stream_new(s.core, kMidiClientName, properties);
    }
    if (s.stream != nullptr) {
        pw->stream_add_listener(s.stream, &s.streamListener, &kStreamEvents, &s);
        std::uint8_t podBytes[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(podBytes, sizeof podBytes);
        spa_audio_info_raw format{};
        format.format = SPA_AUDIO_FORMAT_F32;
        format.rate = kSampleRate;
        format.channels = kChannels;
        format.position[0] = SPA_AUDIO_CHANNEL_FL;
        format.position[1] = SPA_AUDIO_CHANNEL_FR;
        const spa_pod* params[] = {
            spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
        started = pw->stream_connect(s.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                                     static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT |
                                                                  PW_STREAM_FLAG_MAP_BUFFERS |
                                                                  PW_STREAM_FLAG_RT_PROCESS),
                                     params, 1) == 0;
    }
    pw->thread_loop_unlock(s.loop);
    if (!started) {
        qCDebug(lcTonkelin) << "No PipeWire to play into";
        return nullptr;
    }

    // The server has taken the stream once it is paused (made, not yet linked) or streaming.
    const auto end = std::chrono::steady_clock::now() + kConnectLimit;
    for (;;) {
        const int state = s.state.load();
        if (state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING) break;
        if (s.gone.load() || std::chrono::steady_clock::now() >= end) {
            qCDebug(lcTonkelin) << "PipeWire does not take the stream";
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The stream is silent meanwhile, as it has nothing to play yet.
    s.holdSynth();
    const bool loaded = s.engine->loadSoundFont();
    s.releaseSynth();
    if (!loaded) return nullptr;
    return backend;
}

PipeWireSynthBackend::~PipeWireSynthBackend() {
    // No wake-up reaches the loop after this.
    if (m_presence) m_presence->unwatch(m_presenceWatch);
    destroy(*m_stream);
}

void PipeWireSynthBackend::followPlayPresence(std::shared_ptr<PlayPresenceSignal> presence) {
    Stream& s = *m_stream;
    const PipeWireLibrary& pw = s.pw;
    pw.thread_loop_lock(s.loop);
    pw_loop* loop = pw.thread_loop_get_loop(s.loop);
    s.presence = presence;
    s.presenceChanged = pw_loop_add_event(loop, onPresenceChanged, &s);
    s.restTimer = pw_loop_add_timer(loop, onRestTimer, &s);
    pw.thread_loop_unlock(s.loop);
    if (s.presenceChanged == nullptr || s.restTimer == nullptr) return;
    // Signalling an event only writes to its descriptor: the window's thread does not wait.
    spa_source* changed = s.presenceChanged;
    m_presenceWatch = presence->watch([loop, changed] { pw_loop_signal_event(loop, changed); });
    m_presence = std::move(presence);
    // The word so far.
    pw_loop_signal_event(loop, changed);
}

void PipeWireSynthBackend::sendShortMessage(std::uint32_t packed) {
    Stream& s = *m_stream;
    // A program change may load samples: not on the realtime thread. Its instrument is built
    // first with the stream playing on; the synthesizer is held (the stream silent) only while
    // FluidSynth takes it in. A full ring (the stream is not pulled) is emptied here too, so
    // that no message is lost.
    if ((packed & 0xF0) == kProgramChange) s.engine->prepare(packed);
    if ((packed & 0xF0) == kProgramChange || !s.queued.push(packed)) {
        s.holdSynth();
        s.applyQueued();
        s.engine->handleShortMessage(packed);
        s.releaseSynth();
    }
}

bool PipeWireSynthBackend::isGone() const {
    return m_stream->gone.load();
}

std::string PipeWireSynthBackend::describe() const {
    return "FluidSynth (" + m_stream->engine->soundFont() + ") via a PipeWire stream";
}

}  // namespace tonkelin
