#pragma once

// Shared by the playing tests: reference staff images, key colours and the take's lines.

#include <QImage>
#include <QStringList>
#include <QTest>
#include <initializer_list>
#include <vector>

#include "play/key_state.h"
#include "tests/support/image_diff.h"
#include "tests/support/test_app.h"
#include "ui/layout.h"
#include "ui/sprite_sheet.h"
#include "ui/staff_view.h"

namespace tonkelin::test {

// The staff panel as a StaffView of its own shows it after PaintClef and the heads of these
// on-screen keys.
inline QImage staffWith(std::initializer_list<int> keys, int check1 = 0, int check2 = 0) {
    StaffView reference(loadSpriteSheet());
    reference.PaintClef(check1);
    for (int key : keys) reference.DrawNoteHead(key, check1, check2);
    return reference.image();
}

// What the program showed and had sent at the moments a take line was stamped: the colour of
// one key, the messages that had reached the MIDI sink once the mapper had passed on all it
// was handed, the take lines so far, and the staff. The messages tell whether the handler
// sent its note before or after the stamp; the order of the colour and the note is the
// players' own, seen in their logic test.
struct Moment {
    QColor colour;
    std::size_t messages;
    int lines;
    QImage staff;
};

struct MomentRecorder {
    MomentRecorder(TestApp& t, int key) {
        t.ticks.onRead = [this, &t, key] {
            atStamp.push_back(Moment{t.form().Command1(key)->backColor(), t.sent().size(),
                                     t.app->recorder().take().count(),
                                     t.form().Picture3()->image()});
        };
    }
    void clear() { atStamp.clear(); }
    std::vector<Moment> atStamp;
};

#define COMPARE_STAFF(app, expected)                                                              \
    do {                                                                                          \
        const QString difference = firstDifference((app).form().Picture3()->image(), (expected)); \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));                                   \
    } while (false)

// The background colours of all 48 on-screen keys.
inline std::vector<QColor> keyColours(Form1& form) {
    std::vector<QColor> colours;
    for (int i = 0; i < kKeyCount; ++i) colours.push_back(form.Command1(i)->backColor());
    return colours;
}

// The colours of the layout, with the given keys red.
inline std::vector<QColor> coloursWithRed(std::initializer_list<int> red) {
    std::vector<QColor> colours;
    for (int i = 0; i < kKeyCount; ++i) colours.push_back(isBlackKey(i) ? kBlack : kWhite);
    for (int key : red) colours[key] = kRed;
    return colours;
}

// keyState with the given positions (from 1) held.
inline QString heldPositions(std::initializer_list<int> positions) {
    QString text(KeyState::kLength, QLatin1Char('0'));
    for (int p : positions) text[p - 1] = QLatin1Char('1');
    return text;
}

inline QStringList takeLines(TestApp& t) {
    return t.app->recorder().take().lines();
}

// Starts a recording with a real click on the Record button; the clock then stands at
// `start`.
inline void startRecording(TestApp& t, std::uint32_t start = 5000) {
    t.clock.set(start);
    t.click(t.form().Command2(0));
    QCOMPARE(t.app->recorder().recMode, 1);
}

}  // namespace tonkelin::test
