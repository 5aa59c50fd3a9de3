#pragma once

#include <QApplication>
#include <QColor>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "app/app.h"
#include "tests/support/capture_midi.h"
#include "tests/support/fake_window_placement.h"
#include "tests/support/flush_limit.h"
#include "tests/support/test_clock.h"

namespace tonkelin::test {

// A playback yield on the test's clock: each pass moves the clock on by `step` ms, runs the
// test's hook for the new time (to click, press or close), then lets pending events run.
class ScriptedYield final : public PlaybackYield {
public:
    explicit ScriptedYield(TestClock& clock) : m_clock(clock) {}
    void yieldUntil(std::uint32_t dueTick) override;

    std::uint32_t step = 1;
    std::function<void(std::uint32_t now)> onYield;
    int yields = 0;

private:
    TestClock& m_clock;
};

// The program's tick source: reads the test's clock, and lets a test look at the program at
// the moment of each read (a take line is stamped at that moment).
class WatchedClock final : public TickSource {
public:
    explicit WatchedClock(TestClock& clock) : m_clock(clock) {}
    std::uint32_t GetTickCount() override {
        if (onRead) onRead();
        return m_clock.GetTickCount();
    }

    std::function<void()> onRead;

private:
    TestClock& m_clock;
};

// What the program told the platform about whether the user can play, in order.
struct ToldPresence final : PlayPresence {
    void setUserCanPlay(bool canPlay) override { told.push_back(canPlay); }
    std::vector<bool> told;
};

// The whole program on a capturing MIDI sink, a manual clock and a fake window manager.
// The take-limit message is the real modal box unless the test replaces it.
//
// The program's MIDI goes its one way, through the mapper's thread, to the sink; what the
// sink has is read after flush(), which waits until the mapper has passed on all it was
// handed. sent() and clearSent() flush first, and so does the clock before it moves.
//
// The mapper begins as in the program, once the window has been drawn, but with no time limit
// to fall back on: a start that never fires fails every test that plays.
struct TestApp {
    explicit TestApp(bool midiPresent = true, bool start = true);
    ~TestApp();

    Form1& form() { return app->form(); }
    // After Form_Load: waits, running the event loop, until the window is drawn and the mapper
    // has opened the sink; fatal when that does not happen (with no MIDI output, at once).
    void waitUntilBegun();
    // Waits until every message the program sent has reached the sink.
    void flush();
    // Packed MIDI messages since the last clear, and with their tick stamps.
    std::vector<std::uint32_t> sent();
    std::vector<MidiCapture::Message> stamped();
    // Forgets what has reached the sink so far.
    void clearSent();

    // Real key events to whatever key button has the focus (or the given widget).
    void pressKey(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, QWidget* to = nullptr,
                  bool autoRepeat = false);
    void releaseKey(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, QWidget* to = nullptr,
                    bool autoRepeat = false);
    // Real mouse events on an on-screen key; the point is in the key's own coordinates.
    void mouseDown(int key, Qt::MouseButton button = Qt::LeftButton, QPoint at = {5, 5});
    void mouseUp(int key, Qt::MouseButton button = Qt::LeftButton, QPoint at = {5, 5});
    // A real click on a check or transport button.
    void click(QWidget* button);
    // Real mouse events through the window, at a point of one of its widgets in that widget's
    // coordinates: the window's hit-testing and the pressed widget's hold of the mouse decide
    // which widget gets them.
    void pressAt(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers mods = Qt::NoModifier);
    void releaseAt(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                   Qt::KeyboardModifiers mods = Qt::NoModifier);
    // Two clicks in quick succession: press, release, then a double-click and a release.
    void doubleClickAt(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton);

    TestClock clock{1000};
    WatchedClock ticks{clock};  // what the program reads
    MidiCapture capture{&clock};
    FakeWindowPlacement placement;
    ScriptedYield yield{clock};
    ToldPresence presence;
    std::unique_ptr<App> app;
};

// The keys' colours: pressed, and their own white and black.
inline constexpr QColor kRed{255, 0, 0};
inline constexpr QColor kWhite{255, 255, 255};
inline constexpr QColor kBlack{0, 0, 0};

// Shorthands of the packed short messages.
constexpr std::uint32_t on(int note) {
    return 0x90u + 256u * unsigned(note) + 0x7F0000u;
}
constexpr std::uint32_t off(int note) {
    return 0x80u + 256u * unsigned(note);
}
std::vector<std::uint32_t> allNotesOff();

}  // namespace tonkelin::test
