#pragma once

// Small stand-ins for the window, for tests of playing and of the recorder on their own: every
// call the logic makes of the screen, and every MIDI message it sends, in one log.
#include <QColor>
#include <QStringList>
#include <functional>
#include <map>

#include "midi/midi_output.h"
#include "play/piano_view.h"
#include "recorder/playback_yield.h"
#include "recorder/transport_view.h"
#include "tests/support/capture_midi.h"
#include "tests/support/flush_limit.h"

namespace tonkelin::test {

// The log's name of a colour.
inline QString colourName(const QColor& c) {
    if (c == QColor(255, 0, 0)) return QStringLiteral("red");
    if (c == QColor(255, 255, 255)) return QStringLiteral("white");
    if (c == QColor(0, 0, 0)) return QStringLiteral("black");
    return c.name();
}

// One log of what the logic under test does, in order: its calls of the screen's fakes and the
// MIDI messages it sends. The messages reach their sink on the mapper's thread; before each
// other entry, and when the log is read, they are brought in first (`bringIn`), so the log
// keeps the order in which the logic made its calls.
class CallLog {
public:
    void add(const QString& entry) {
        catchUp();
        m_lines << entry;
    }
    QStringList lines() {
        catchUp();
        return m_lines;
    }
    void clear() {
        catchUp();
        m_lines.clear();
    }

    // The MIDI messages that arrived since it was last called, as log entries.
    std::function<QStringList()> bringIn;

private:
    void catchUp() {
        if (bringIn) m_lines << bringIn();
    }

    QStringList m_lines;
};

// A MIDI output open on a capturing sink whose messages go into the log as "on 60", "off 60",
// after the mapper has passed them on.
struct LoggedMidi {
    explicit LoggedMidi(CallLog& log) : m_log(log) {
        midi.OpenMidiOutput();
        winmm.begin();
        m_log.bringIn = [this] { return arrived(); };
    }
    ~LoggedMidi() { m_log.bringIn = nullptr; }

    MidiCapture capture;
    Winmm winmm{capture};
    MidiOutput midi{winmm};

private:
    QStringList arrived() {
        if (!winmm.flush(kFlushLimit)) qFatal("the MIDI mapper did not pass its messages on");
        QStringList entries;
        for (const MidiCapture::Message& m : capture.take()) {
            const unsigned status = m.packed & 0xF0;
            const unsigned note = (m.packed >> 8) & 0x7F;
            entries << QStringLiteral("%1 %2").arg(status == 0x90 ? "on" : "off").arg(note);
        }
        return entries;
    }

    CallLog& m_log;
};

// The keys, the bass-clef value and the staff: the calls go into the log as "colour 12 red",
// "PaintClef", "DrawNoteHead 30", "RedrawHeldNotes 12 16".
class FakePianoView final : public PianoView {
public:
    explicit FakePianoView(CallLog& log) : m_log(log) {}

    void setKeyColour(int key, const QColor& colour) override {
        m_log.add(QStringLiteral("colour %1 %2").arg(key).arg(colourName(colour)));
    }
    int keyWidth(int key) const override {
        const auto it = widths.find(key);
        return it != widths.end() ? it->second : 20;
    }
    int check1() const override { return bassClef; }
    void PaintClef() override { m_log.add(QStringLiteral("PaintClef")); }
    void DrawNoteHead(int keyIndex) override {
        m_log.add(QStringLiteral("DrawNoteHead %1").arg(keyIndex));
    }
    void RedrawHeldNotes(std::span<const int> keyIndices) override {
        QString line = QStringLiteral("RedrawHeldNotes");
        for (int key : keyIndices) line += QStringLiteral(" %1").arg(key);
        m_log.add(line);
    }

    int bassClef = 0;
    std::map<int, int> widths;  // keys of another width than 20

private:
    CallLog& m_log;
};

// The transport controls: their enabled flags, and the focus steps and limit messages in the
// log as "focus" and "limit message".
class FakeTransportView final : public TransportView {
public:
    explicit FakeTransportView(CallLog& log) : m_log(log) {}

    void setControlEnabled(TransportControl control, bool on) override { enabled[control] = on; }
    void giveFocusToFirstKey() override { m_log.add(QStringLiteral("focus")); }
    void showTakeLimitMessage() override {
        m_log.add(QStringLiteral("limit message"));
        if (onLimitMessage) onLimitMessage();
    }

    // The names of the enabled controls, in the order of the enum.
    QString enabledNames() const {
        static const char* const kNames[] = {"Check1", "Check2", "Record", "Stop",
                                             "Play",   "Check3", "Combo1"};
        QStringList on;
        for (const auto& [control, isOn] : enabled)
            if (isOn) on << QLatin1String(kNames[int(control)]);
        return on.join(QLatin1Char(' '));
    }

    std::map<TransportControl, bool> enabled;
    std::function<void()> onLimitMessage;

private:
    CallLog& m_log;
};

// A playback yield that returns at once: the clock moves only when the test moves it.
class NoYield final : public PlaybackYield {
public:
    void yieldUntil(std::uint32_t) override {}
};

}  // namespace tonkelin::test
