#include "platform/midi/fluidsynth/fluidsynth_library.h"

#include <QLibrary>
#include <iterator>

#include "platform/log.h"

namespace tonkelin {

namespace {

template <typename Function>
bool resolve(QLibrary& library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(library.resolve(name));
    if (function == nullptr) qCDebug(lcTonkelin) << "FluidSynth lacks" << name;
    return function != nullptr;
}

void logFluidSynth(int level, const char* message, void* /*data*/) {
    static constexpr const char* kLevels[] = {"panic", "error", "warning", "info"};
    const bool known = level >= 0 && level < int(std::size(kLevels));
    qCDebug(lcTonkelin).nospace() << "FluidSynth " << (known ? kLevels[level] : "message") << ": "
                                  << message;
}

const FluidSynthLibrary* load() {
    // Destroying a QLibrary leaves the library loaded, as the audio driver's threads, which
    // may run into the program's last moment, need.
    static QLibrary library(QStringLiteral(TONKELIN_FLUIDSYNTH_LIBRARY));
    if (!library.load()) {
        qCDebug(lcTonkelin) << "No FluidSynth library:" << library.errorString();
        return nullptr;
    }
    static FluidSynthLibrary f;
    bool ok = true;
    ok &= resolve(library, "fluid_set_log_function", f.set_log_function);
    ok &= resolve(library, "new_fluid_settings", f.new_settings);
    ok &= resolve(library, "delete_fluid_settings", f.delete_settings);
    ok &= resolve(library, "fluid_settings_getstr_default", f.settings_getstr_default);
    ok &= resolve(library, "fluid_settings_setstr", f.settings_setstr);
    ok &= resolve(library, "fluid_settings_setint", f.settings_setint);
    ok &= resolve(library, "fluid_settings_setnum", f.settings_setnum);
    ok &= resolve(library, "new_fluid_synth", f.new_synth);
    ok &= resolve(library, "delete_fluid_synth", f.delete_synth);
    ok &= resolve(library, "fluid_version", f.version);
    ok &= resolve(library, "fluid_synth_sfload", f.synth_sfload);
    ok &= resolve(library, "new_fluid_defsfloader", f.new_defsfloader);
    ok &= resolve(library, "delete_fluid_sfloader", f.delete_sfloader);
    ok &= resolve(library, "fluid_sfloader_set_callbacks", f.sfloader_set_callbacks);
    ok &= resolve(library, "fluid_synth_add_sfloader", f.synth_add_sfloader);
    ok &= resolve(library, "fluid_synth_program_select", f.synth_program_select);
    ok &= resolve(library, "fluid_synth_unset_program", f.synth_unset_program);
    ok &= resolve(library, "fluid_synth_noteon", f.synth_noteon);
    ok &= resolve(library, "fluid_synth_noteoff", f.synth_noteoff);
    ok &= resolve(library, "fluid_synth_key_pressure", f.synth_key_pressure);
    ok &= resolve(library, "fluid_synth_cc", f.synth_cc);
    ok &= resolve(library, "fluid_synth_channel_pressure", f.synth_channel_pressure);
    ok &= resolve(library, "fluid_synth_pitch_bend", f.synth_pitch_bend);
    ok &= resolve(library, "fluid_synth_write_float", f.synth_write_float);
    ok &= resolve(library, "new_fluid_audio_driver", f.new_audio_driver);
    ok &= resolve(library, "delete_fluid_audio_driver", f.delete_audio_driver);
    ok &= resolve(library, "new_fluid_sequencer2", f.new_sequencer2);
    ok &= resolve(library, "delete_fluid_sequencer", f.delete_sequencer);
    ok &= resolve(library, "fluid_sequencer_register_fluidsynth", f.sequencer_register_fluidsynth);
    ok &= resolve(library, "fluid_sequencer_get_tick", f.sequencer_get_tick);
    if (!ok) return nullptr;
    // FluidSynth prints to stderr unless told otherwise; its messages are for developers
    // only, and its debug level (a line per sample loaded) is too much even for them.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO}) {
        f.set_log_function(level, logFluidSynth, nullptr);
    }
    f.set_log_function(FLUID_DBG, nullptr, nullptr);
    return &f;
}

}  // namespace

const FluidSynthLibrary* fluidSynthLibrary() {
    static const FluidSynthLibrary* const library = load();
    return library;
}

}  // namespace tonkelin
