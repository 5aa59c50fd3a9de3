#pragma once

#include <QApplication>
#include <QColor>
#include <functional>
#include <memory>
#include <vector>

#include "app/app.h"
#include "platform/midi/capture/capture_midi.h"

namespace tonkelin::test {

// Records the placement requests instead of talking to a window manager.
class FakeWindowPlacement final : public WindowPlacement {
public:
    struct Call {
        std::intptr_t insertAfter;
        QRect rect;
        unsigned flags;
    };
    bool SetWindowPos(HWND window, std::intptr_t insertAfter, int x, int y, int cx, int cy,
                      unsigned flags) override;
    bool isTopmost(HWND) const override { return m_topmost; }

    std::vector<Call> calls;

private:
    bool m_topmost = false;
};

// A playback yield on the manual clock: each pass moves the clock on by `step` ms, runs the
// test's hook for the new time (to click, press or close), then lets pending events run.
class ScriptedYield final : public PlaybackYield {
public:
    explicit ScriptedYield(ManualTickSource& clock) : m_clock(clock) {}
    void yieldUntil(std::uint32_t dueTick) override;

    std::uint32_t step = 1;
    std::function<void(std::uint32_t now)> onYield;
    int yields = 0;

private:
    ManualTickSource& m_clock;
};

// The program's tick source: reads the manual clock, and lets a test look at the program at
// the moment of each read (a take line is stamped at that moment).
class ClockProbe final : public TickSource {
public:
    explicit ClockProbe(ManualTickSource& clock) : m_clock(clock) {}
    std::uint32_t GetTickCount() override {
        if (onRead) onRead();
        return m_clock.GetTickCount();
    }

    std::function<void()> onRead;

private:
    ManualTickSource& m_clock;
};

// The whole program on a capturing MIDI sink, a manual clock and a fake window manager.
// The take-limit message is the real modal box unless the test replaces it.
struct TestApp {
    explicit TestApp(bool midiPresent = true, bool start = true);
    ~TestApp();

    Form1& form() { return app->form(); }
    // Packed MIDI messages since the last clear.
    std::vector<std::uint32_t> sent() const { return capture.packed(); }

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

    ManualTickSource clock{1000};
    ClockProbe ticks{clock};  // what the program reads
    MidiCapture capture{&clock};
    FakeWindowPlacement placement;
    ScriptedYield yield{clock};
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
