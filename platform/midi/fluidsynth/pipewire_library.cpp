/*
 * Loads libpipewire at run time and fills a table of its functions, all or nothing: callers of
 * pipeWireLibrary() get the table once every symbol is found and pw_init has run, and otherwise
 * null. The first outcome stands for the life of the process, failure included. The version check
 * stands apart from this and only compares the string it is given.
 */
#include "platform/midi/fluidsynth/pipewire_library.h"

#include <QLibrary>
#include <cstdio>
#include <tuple>

#include "platform/log.h"

namespace tonkelin {

namespace {

template <typename Function>
bool resolve(QLibrary& library, const char* name, Function& function) {
    // The type to cast to is deduced from the table's member, so the name and the member must
    // match: the compiler cannot check that they do.
    function = reinterpret_cast<Function>(library.resolve(name));
    if (function == nullptr) qCDebug(lcTonkelin) << "PipeWire lacks" << name;
    return function != nullptr;
}

const PipeWireLibrary* load() {
    // Left loaded: its threads may run into the program's last moment.
    static QLibrary library(QStringLiteral("pipewire-0.3"), 0);
    if (!library.load()) {
        qCDebug(lcTonkelin) << "No PipeWire library:" << library.errorString();
        return nullptr;
    }
    static PipeWireLibrary p;
    // The &= below does not stop at the first failure, so the log names every function that is
    // missing.
    bool ok = true;
    ok &= resolve(library, "pw_init", p.init);
    ok &= resolve(library, "pw_get_library_version", p.get_library_version);
    ok &= resolve(library, "pw_thread_loop_new", p.thread_loop_new);
    ok &= resolve(library, "pw_thread_loop_destroy", p.thread_loop_destroy);
    ok &= resolve(library, "pw_thread_loop_start", p.thread_loop_start);
    ok &= resolve(library, "pw_thread_loop_stop", p.thread_loop_stop);
    ok &= resolve(library, "pw_thread_loop_lock", p.thread_loop_lock);
    ok &= resolve(library, "pw_thread_loop_unlock", p.thread_loop_unlock);
    ok &= resolve(library, "pw_thread_loop_get_loop", p.thread_loop_get_loop);
    ok &= resolve(library, "pw_context_new", p.context_new);
    ok &= resolve(library, "pw_context_destroy", p.context_destroy);
    ok &= resolve(library, "pw_context_connect", p.context_connect);
    ok &= resolve(library, "pw_core_disconnect", p.core_disconnect);
    ok &= resolve(library, "pw_properties_new", p.properties_new);
    ok &= resolve(library, "pw_stream_new", p.stream_new);
    ok &= resolve(library, "pw_stream_destroy", p.stream_destroy);
    ok &= resolve(library, "pw_stream_add_listener", p.stream_add_listener);
    ok &= resolve(library, "pw_stream_connect", p.stream_connect);
    ok &= resolve(library, "pw_stream_dequeue_buffer", p.stream_dequeue_buffer);
    ok &= resolve(library, "pw_stream_queue_buffer", p.stream_queue_buffer);
    ok &= resolve(library, "pw_stream_set_active", p.stream_set_active);
    ok &= resolve(library, "pw_stream_update_properties", p.stream_update_properties);
    if (!ok) return nullptr;
    p.init(nullptr, nullptr);
    return &p;
}

}  // namespace

bool pipeWireDataThreadIsRealtime(const char* version) {
    int major = 0, minor = 0, micro = 0;
    // All three numbers are required: "1.4" yields two and counts as not realtime, while text
    // after the third is ignored.
    if (version == nullptr || std::sscanf(version, "%d.%d.%d", &major, &minor, &micro) != 3)
        return false;
    // Tuples compare from the left: 1.4.2 passes because 4 exceeds 3, whatever the last number,
    // and 1.3.80 fails on the last.
    return std::tuple(major, minor, micro) >= std::tuple(1, 3, 81);
}

const PipeWireLibrary* pipeWireLibrary() {
    // Initialised once even when several threads call together: the others wait until load()
    // returns.
    static const PipeWireLibrary* const library = load();
    return library;
}

}  // namespace tonkelin
