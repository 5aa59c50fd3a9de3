// From a computer key's key-down handler to the moment its note-on reaches the MIDI
// destination, through the whole program (window, staff and all) on the offscreen platform:
// the handler, the hand-over to the MIDI mapper and the mapper's thread passing it on.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/app.h"
#include "tests/support/fake_window_placement.h"
#include "tests/support/mapper_caught_up.h"
#include "tests/support/stamping_provider.h"

using namespace tonkelin;
using Clock = std::chrono::steady_clock;

namespace {

// Far longer than a message takes to pass; a message not there by then is a fault.
constexpr std::chrono::seconds kArrivalLimit{10};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    test::StampingProvider midi;
    SteadyTickSource ticks;
    test::FakeWindowPlacement placement;
    App app({midi, ticks, placement});
    app.Form_Load();
    if (!test::runUntilMapperCaughtUp(app.winmm(), kArrivalLimit)) return 1;

    constexpr int kRounds = 20000;
    std::vector<double> micros;
    micros.reserve(kRounds);
    for (int i = 0; i < kRounds; ++i) {
        std::int16_t code = 'Z';
        const std::uint64_t before = midi.count();
        const Clock::time_point start = Clock::now();
        app.keyboard().Command1_KeyDown(0, code, 0);
        const auto arrived = midi.waitPast(before, kArrivalLimit);
        if (!arrived) {
            std::fprintf(stderr, "a note-on did not arrive\n");
            return 1;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(*arrived - start).count());
        app.keyboard().Command1_KeyUp(0, code, 0);
        // The note-off is through before the next press.
        if (!midi.waitPast(before + 1, kArrivalLimit)) return 1;
    }
    std::sort(micros.begin(), micros.end());
    std::printf(
        "key-down handler to note-on at the destination, through the mapper's thread, "
        "%d presses:\n",
        kRounds);
    std::printf("median %.2f us, p99 %.2f us, max %.2f us (goal: median <= 20 us)\n",
                micros[micros.size() / 2], micros[micros.size() * 99 / 100], micros.back());
    return 0;
}
