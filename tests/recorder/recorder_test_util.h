#pragma once

// Helpers of the recorder's tests: a performance played with real key events on the manual
// clock, and readable forms of the sent messages and of the enabled controls.
#include <QStringList>
#include <cstdint>

#include "tests/support/test_app.h"

namespace tonkelin::test {

// Plays a script such as "+Z@2000 -Z@2250" between a click on Record and a click on Stop:
// "+" presses, "-" releases the computer key of that letter at that many milliseconds after
// the Record click; "@-1" presses it before the click. The clock stays at the last event.
inline void recordTake(TestApp& t, const QString& script) {
    const std::uint32_t start = t.clock.GetTickCount();
    const QStringList steps = script.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool recording = false;
    for (const QString& step : steps) {
        const bool press = step.at(0) == QLatin1Char('+');
        const int key = Qt::Key_A + (step.at(1).toLatin1() - 'A');
        const int at = step.mid(3).toInt();
        if (at >= 0 && !recording) {
            t.click(t.form().Command2(0));
            recording = true;
        }
        if (at >= 0) t.clock.set(start + std::uint32_t(at));
        if (press)
            t.pressKey(key);
        else
            t.releaseKey(key);
    }
    if (!recording) t.click(t.form().Command2(0));
    t.click(t.form().Command2(1));
}

// Every message sent since the last clear, as "on 60 @3000", "off 60 @3250", "program 1 @..."
inline QStringList stampedMessages(TestApp& t) {
    QStringList out;
    for (const MidiCapture::Message& m : t.stamped()) {
        const unsigned status = m.packed & 0xFF;
        const unsigned data1 = (m.packed >> 8) & 0xFF;
        QString kind;
        if (status == 0x90 && ((m.packed >> 16) & 0xFF) == 0x7F)
            kind = QStringLiteral("on %1").arg(data1);
        else if (status == 0x80 && (m.packed >> 16) == 0)
            kind = QStringLiteral("off %1").arg(data1);
        else if (status == 0xC0 && (m.packed >> 16) == 0)
            kind = QStringLiteral("program %1").arg(data1);
        else
            kind = QStringLiteral("raw %1").arg(m.packed, 6, 16, QLatin1Char('0'));
        out << QStringLiteral("%1 @%2").arg(kind).arg(m.tick);
    }
    return out;
}

inline QString onAt(int note, std::uint32_t tick) {
    return QStringLiteral("on %1 @%2").arg(note).arg(tick);
}
inline QString offAt(int note, std::uint32_t tick) {
    return QStringLiteral("off %1 @%2").arg(note).arg(tick);
}
// The 128 note-offs of a stop, all at one tick.
inline QStringList allOffAt(std::uint32_t tick) {
    QStringList out;
    for (int n = 0; n < 128; ++n) out << offAt(n, tick);
    return out;
}

// The names of the enabled controls among those the recorder switches, in a fixed order.
inline QString enabledControlNames(Form1& f) {
    const std::pair<const char*, QWidget*> controls[] = {
        {"Command2(0)", f.Command2(0)}, {"Command2(1)", f.Command2(1)},
        {"Command2(2)", f.Command2(2)}, {"Check1", f.Check1()},
        {"Check2", f.Check2()},         {"Check3", f.Check3()},
        {"Combo1", f.Combo1()}};
    QStringList on;
    for (const auto& [name, widget] : controls)
        if (widget->isEnabled()) on << QLatin1String(name);
    return on.join(QLatin1Char(' '));
}

inline const QString kIdleWithTake =
    QStringLiteral("Command2(0) Command2(2) Check1 Check2 Check3 Combo1");
inline const QString kIdleEmpty = QStringLiteral("Command2(0) Check1 Check2 Check3 Combo1");
inline const QString kRecordingControls = QStringLiteral("Command2(1)");
inline const QString kPlayingControls = QStringLiteral("Command2(1) Check1 Check2 Check3 Combo1");

}  // namespace tonkelin::test
