#include "recorder/recorder.h"

#include "midi/midi_output.h"
#include "recorder/transport_view.h"

namespace tonkelin {

using enum TransportControl;

Recorder::Recorder(TransportView& view, MidiOutput& midi, TickSource& ticks, PlaybackYield& yield)
    : m_view(view), m_midi(midi), m_ticks(ticks), m_yield(yield) {}

void Recorder::AppendTakeEvent(int note, TakeEvent kind) {
    if (recMode != kRecording) return;
    // Only while the limit's message is open can a full take meet a recording still running
    // (a release handled inside the box's event loop): the take stays at its limit.
    if (List1.count() >= Take::kLimit) return;
    const std::uint32_t elapsed = elapsedTicks(m_ticks.GetTickCount(), recStartTick);
    List1.append(formatTakeLine(elapsed, note, kind));
    if (List1.count() == Take::kLimit) {
        m_view.showTakeLimitMessage();
        Command2_Click(1);
    }
}

void Recorder::Command2_Click(std::int16_t index) {
    switch (index) {
        case 0:
            StartRecording();
            break;
        case 1:
            StopTransport();
            break;
        case 2:
            StartPlayback();
            break;
        default:
            break;
    }
    if (m_abandoned) return;
    m_view.giveFocusToFirstKey();
}

void Recorder::StartRecording() {
    List1.clear();
    m_view.setControlEnabled(Check1, false);
    m_view.setControlEnabled(Check2, false);
    m_view.setControlEnabled(Record, false);
    m_view.setControlEnabled(Stop, true);
    m_view.setControlEnabled(Play, false);
    m_view.setControlEnabled(Check3, false);
    m_view.setControlEnabled(Combo1, false);
    recMode = kRecording;
    recStartTick = m_ticks.GetTickCount();
}

void Recorder::setIdleControls() {
    m_view.setControlEnabled(Check1, true);
    m_view.setControlEnabled(Check2, true);
    m_view.setControlEnabled(Record, true);
    m_view.setControlEnabled(Stop, false);
    m_view.setControlEnabled(Play, List1.count() >= 1);
    m_view.setControlEnabled(Check3, true);
    m_view.setControlEnabled(Combo1, true);
}

void Recorder::StopTransport() {
    setIdleControls();
    recMode = kIdle;
    m_midi.AllNotesOff();
}

bool Recorder::waitForLine(const TakeLineFields& line) {
    for (;;) {
        // The due test comes first: a line whose time came while a stop ran still goes out.
        if (elapsedTicks(m_ticks.GetTickCount(), recStartTick) >= line.time) {
            if (line.kind == QLatin1Char('P'))
                m_midi.NoteOn(line.note);
            else
                m_midi.NoteOff(line.note);
            return true;
        }
        if (recMode == kIdle) return true;
        m_yield.yieldUntil(recStartTick + line.time);
        if (m_abandoned) return false;
    }
}

void Recorder::StartPlayback() {
    m_view.setControlEnabled(Record, false);
    m_view.setControlEnabled(Stop, true);
    m_view.setControlEnabled(Play, false);
    recMode = kPlaying;
    recStartTick = m_ticks.GetTickCount();
    List1.setListIndex(-1);

    for (;;) {
        List1.setListIndex(static_cast<std::int16_t>(List1.listIndex() + 1));
        // The window closed inside a yield: nothing more is sent, no control is touched.
        if (!waitForLine(parseTakeLine(List1.line(List1.listIndex())))) return;
        // "At or past" the last line: should a Record click come in the same batch of events
        // as a Stop and empty the take, the walk ends instead of reading beyond it.
        if (List1.listIndex() >= List1.count() - 1) break;
    }

    // The closing steps are those of the stop button.
    StopTransport();
}

}  // namespace tonkelin
