#pragma once

#include <fluidsynth.h>

namespace tonkelin {

// The FluidSynth functions the built-in synthesizer uses. The library and the many it pulls
// in (audio servers, codecs, SDL) are loaded when the synthesizer is first wanted, on the
// MIDI mapper's thread, not by the program's loader before the window can start: a program
// that plays into a JACK port or an ALSA synth never loads them.
struct FluidSynthLibrary {
    decltype(&::fluid_set_log_function) set_log_function = nullptr;
    decltype(&::new_fluid_settings) new_settings = nullptr;
    decltype(&::delete_fluid_settings) delete_settings = nullptr;
    decltype(&::fluid_settings_getstr_default) settings_getstr_default = nullptr;
    decltype(&::fluid_settings_setstr) settings_setstr = nullptr;
    decltype(&::fluid_settings_setint) settings_setint = nullptr;
    decltype(&::fluid_settings_setnum) settings_setnum = nullptr;
    decltype(&::new_fluid_synth) new_synth = nullptr;
    decltype(&::delete_fluid_synth) delete_synth = nullptr;
    decltype(&::fluid_version) version = nullptr;
    decltype(&::fluid_synth_sfload) synth_sfload = nullptr;
    decltype(&::new_fluid_defsfloader) new_defsfloader = nullptr;
    decltype(&::delete_fluid_sfloader) delete_sfloader = nullptr;
    decltype(&::fluid_sfloader_set_callbacks) sfloader_set_callbacks = nullptr;
    decltype(&::fluid_synth_add_sfloader) synth_add_sfloader = nullptr;
    decltype(&::fluid_synth_program_select) synth_program_select = nullptr;
    decltype(&::fluid_synth_unset_program) synth_unset_program = nullptr;
    decltype(&::fluid_synth_noteon) synth_noteon = nullptr;
    decltype(&::fluid_synth_noteoff) synth_noteoff = nullptr;
    decltype(&::fluid_synth_key_pressure) synth_key_pressure = nullptr;
    decltype(&::fluid_synth_cc) synth_cc = nullptr;
    decltype(&::fluid_synth_channel_pressure) synth_channel_pressure = nullptr;
    decltype(&::fluid_synth_pitch_bend) synth_pitch_bend = nullptr;
    decltype(&::fluid_synth_write_float) synth_write_float = nullptr;
    decltype(&::new_fluid_audio_driver) new_audio_driver = nullptr;
    decltype(&::delete_fluid_audio_driver) delete_audio_driver = nullptr;
    decltype(&::new_fluid_sequencer2) new_sequencer2 = nullptr;
    decltype(&::delete_fluid_sequencer) delete_sequencer = nullptr;
    decltype(&::fluid_sequencer_register_fluidsynth) sequencer_register_fluidsynth = nullptr;
    decltype(&::fluid_sequencer_get_tick) sequencer_get_tick = nullptr;
};

// FluidSynth, loaded on the first call from any thread, its diagnostics routed to the
// program's log; null when the library is missing or lacks a function (then there is no
// built-in synthesizer). Never unloaded.
const FluidSynthLibrary* fluidSynthLibrary();

}  // namespace tonkelin
