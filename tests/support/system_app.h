#pragma once

#include <atomic>
#include <memory>

#include "app/app.h"
#include "platform/midi/system_midi_provider.h"
#include "platform/tick_source.h"
#include "tests/support/fake_window_placement.h"

namespace tonkelin::test {

// The system's MIDI mapper, passed through, with a note of the moment the mapper first asks
// it for a destination: the mapper has begun.
class BeginWatchingProvider final : public MidiBackendProvider {
public:
    explicit BeginWatchingProvider(MidiBackendProvider& inner) : m_inner(inner) {}
    unsigned deviceCount() override { return m_inner.deviceCount(); }
    std::unique_ptr<MidiBackend> openBackend() override {
        m_begun = true;
        return m_inner.openBackend();
    }
    PlayPresence* playPresence() override { return m_inner.playPresence(); }
    std::unique_ptr<MidiBackend> openReturned(const std::function<void()>& makeRoom) override {
        return m_inner.openReturned(makeRoom);
    }
    bool begun() const { return m_begun.load(); }

private:
    MidiBackendProvider& m_inner;
    std::atomic<bool> m_begun{false};
};

// The real program on the real system: the system's MIDI mapper and the steady clock, with a
// fake window manager. Its window is loaded and made the active window, and the constructor
// returns once the window has been drawn and the mapper has begun, as in the program, with no
// time limit to fall back on (fatal when it does not begin within 30 s).
struct SystemApp {
    SystemApp();

    Form1& form() { return app->form(); }

    SystemMidiProvider provider;
    BeginWatchingProvider watched{provider};
    SteadyTickSource ticks;
    FakeWindowPlacement placement;
    std::unique_ptr<App> app;
};

}  // namespace tonkelin::test
