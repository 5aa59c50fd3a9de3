/*
 * Loads libvorbisfile at run time and hands out a table of its functions, complete or not at all;
 * the first outcome, failure included, stands for the rest of the process.
 */
#include "platform/midi/fluidsynth/vorbis_library.h"

#include <QLibrary>

#include "platform/log.h"

namespace tonkelin {

namespace {

template <typename Function>
bool resolve(QLibrary& library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(library.resolve(name));
    if (function == nullptr) qCDebug(lcTonkelin) << "libvorbisfile lacks" << name;
    return function != nullptr;
}

const VorbisLibrary* load() {
    static QLibrary library(QStringLiteral("libvorbisfile.so.3"));
    if (!library.load()) {
        qCDebug(lcTonkelin) << "No libvorbisfile:" << library.errorString();
        return nullptr;
    }
    static VorbisLibrary v;
    bool ok = true;
    // `&=` does not short-circuit, so every missing function is logged, not just the first.
    ok &= resolve(library, "ov_open_callbacks", v.open_callbacks);
    ok &= resolve(library, "ov_clear", v.clear);
    ok &= resolve(library, "ov_info", v.info);
    ok &= resolve(library, "ov_pcm_total", v.pcm_total);
    ok &= resolve(library, "ov_read_float", v.read_float);
    return ok ? &v : nullptr;
}

}  // namespace

const VorbisLibrary* vorbisLibrary() {
    // Initialisation of a local static runs once; threads calling meanwhile wait for it.
    static const VorbisLibrary* const library = load();
    return library;
}

}  // namespace tonkelin
