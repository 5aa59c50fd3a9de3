#pragma once

#include <pipewire/pipewire.h>

namespace tonkelin {

// The PipeWire client functions the built-in synthesizer's own stream uses. Like FluidSynth,
// the library is loaded only when the synthesizer is first wanted on a PipeWire desktop: the
// program starts, and plays elsewhere, without it.
struct PipeWireLibrary {
    decltype(&::pw_init) init = nullptr;
    decltype(&::pw_get_library_version) get_library_version = nullptr;
    decltype(&::pw_thread_loop_new) thread_loop_new = nullptr;
    decltype(&::pw_thread_loop_destroy) thread_loop_destroy = nullptr;
    decltype(&::pw_thread_loop_start) thread_loop_start = nullptr;
    decltype(&::pw_thread_loop_stop) thread_loop_stop = nullptr;
    decltype(&::pw_thread_loop_lock) thread_loop_lock = nullptr;
    decltype(&::pw_thread_loop_unlock) thread_loop_unlock = nullptr;
    decltype(&::pw_thread_loop_get_loop) thread_loop_get_loop = nullptr;
    decltype(&::pw_context_new) context_new = nullptr;
    decltype(&::pw_context_destroy) context_destroy = nullptr;
    decltype(&::pw_context_connect) context_connect = nullptr;
    decltype(&::pw_core_disconnect) core_disconnect = nullptr;
    decltype(&::pw_properties_new) properties_new = nullptr;
    decltype(&::pw_stream_new) stream_new = nullptr;
    decltype(&::pw_stream_destroy) stream_destroy = nullptr;
    decltype(&::pw_stream_add_listener) stream_add_listener = nullptr;
    decltype(&::pw_stream_connect) stream_connect = nullptr;
    decltype(&::pw_stream_dequeue_buffer) stream_dequeue_buffer = nullptr;
    decltype(&::pw_stream_queue_buffer) stream_queue_buffer = nullptr;
    decltype(&::pw_stream_set_active) stream_set_active = nullptr;
    decltype(&::pw_stream_update_properties) stream_update_properties = nullptr;
};

// Whether libpipewire of `version` ("1.4.2") makes every client's data thread realtime by
// itself, as it does from 1.3.81 on; before that only its configuration for realtime clients,
// client-rt.conf, does.
bool pipeWireDataThreadIsRealtime(const char* version);

// libpipewire-0.3, loaded and initialised on the first call from any thread; null when it is
// missing or lacks a function. Never unloaded.
const PipeWireLibrary* pipeWireLibrary();

}  // namespace tonkelin
