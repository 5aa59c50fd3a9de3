#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/first_paint_watch.h"
#include "app/play_presence_watch.h"
#include "app/window_view.h"
#include "midi/midi_output.h"
#include "platform/desktop/window_placement.h"
#include "platform/midi/midi_backend.h"
#include "platform/midi/winmm.h"
#include "platform/play_presence.h"
#include "platform/tick_source.h"
#include "play/input_router.h"
#include "play/keyboard_player.h"
#include "play/mouse_player.h"
#include "recorder/recorder.h"
#include "ui/form1.h"

namespace tonkelin {

// What the program needs from the system; tests pass their own.
struct Environment {
    MidiBackendProvider& midi;
    TickSource& ticks;
    WindowPlacement& placement;
    PlaybackYield* yield = nullptr;               // the event loop's when null
    std::function<void()> showLimitMessage = {};  // the real message box when empty
    // How long the MIDI mapper waits at most for the window to be drawn before it looks at the
    // system anyway; none for tests that prove the window's start begins it.
    std::optional<std::chrono::milliseconds> mapperBeginLimit = Winmm::kBeginLimit;
    PlayPresence* presence = nullptr;  // told whether the user can play
};

// The program: its window, the MIDI output and the handlers that connect them.
class App : public QObject {
    Q_OBJECT
public:
    explicit App(Environment env);
    ~App() override;

    // Start-up: opens the output, paints the staff, picks the first instrument, shows the window
    // centred (under an X11 window manager that tells its frame, once it has told it). The
    // output's destination is looked for and opened once the window has been drawn.
    void Form_Load();
    // The window closes: only the MIDI output is closed.
    void Form_Unload(std::int16_t& cancel);

    void Picture1_GotFocus();
    void Picture3_GotFocus();
    void Check1_Click();
    void Check2_Click();
    void Check3_Click();
    void Combo1_Click();

    Form1& form() { return *m_form; }
    MidiOutput& midi() { return m_midi; }
    Winmm& winmm() { return m_winmm; }
    Recorder& recorder() { return m_recorder; }
    KeyboardPlayer& keyboard() { return m_keyboard; }

private:
    void wire();

    Winmm m_winmm;
    MidiOutput m_midi;
    std::unique_ptr<FirstPaintWatch> m_firstPaint;
    WindowPlacement& m_placement;
    std::unique_ptr<PlaybackYield> m_ownYield;
    std::unique_ptr<Form1> m_form;
    WindowView m_view;
    Recorder m_recorder;
    KeyboardPlayer m_keyboard;
    MousePlayer m_mouse;
    PlayPresenceWatch m_presence;
    // Last, so that it stops watching before the players and the window go.
    InputRouter m_input;
};

}  // namespace tonkelin
