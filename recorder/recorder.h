#pragma once

#include <cstdint>

#include "recorder/playback_yield.h"
#include "recorder/take.h"
#include "recorder/take_line.h"

namespace tonkelin {

class MidiOutput;
class TransportView;

// The record, stop and play buttons, the take and the recorder's state.
class Recorder {
public:
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kRecording = 1;
    static constexpr std::int32_t kPlaying = 2;

    Recorder(TransportView& view, MidiOutput& midi, TickSource& ticks, PlaybackYield& yield);

    // Records a press or release while recording; stops the recording at the take limit.
    void AppendTakeEvent(int note, TakeEvent kind);

    // Click of the transport button with this index: record, stop or play, then the
    // keyboard focus goes back to the first key.
    void Command2_Click(std::int16_t index);

    // The window is closing. A playback waiting further down the stack returns as soon as
    // its yield does, sending nothing more and touching no control; the focus step and the
    // closing steps are skipped, since the window is gone.
    void abandonPlayback() { m_abandoned = true; }

    const Take& take() const { return List1; }

    std::int32_t recMode = kIdle;
    std::uint32_t recStartTick = 0;

private:
    void StartRecording();
    void StopTransport();
    void StartPlayback();
    void setIdleControls();
    // Polls until the line is due and sends it, or until a stop drops it. False when the
    // window has closed meanwhile.
    bool waitForLine(const TakeLineFields& line);

    TransportView& m_view;
    MidiOutput& m_midi;
    TickSource& m_ticks;
    PlaybackYield& m_yield;
    Take List1;
    bool m_abandoned = false;
};

}  // namespace tonkelin
