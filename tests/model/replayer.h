#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "tests/model/model.h"
#include "tests/model/staff_reference.h"
#include "tests/support/test_app.h"

class QMessageBox;

namespace tonkelin::model {

// Sends the model's events to the real window as real key and mouse events and compares the
// program with the model after every event, at every playback yield and when the take limit's
// box opens. The program's MIDI takes the user's way: handed to the mapper, passed on by the
// mapper's thread to the capturing sink, stamped there on arrival; each comparison first
// waits for the mapper to pass on what it was handed, and so does the clock before it moves. The
// box is answered like a user would: with Return, or a click on OK.
class Replayer final : public QObject {
public:
    Replayer(test::TestApp& app, const Model& model, QString runName);

    // Replays one top-level event and everything nested in it; false at the first divergence.
    bool play(Node& node);
    const QString& failure() const { return m_failure; }
    // MIDI messages compared so far, from the start of the run.
    std::uint64_t midiChecked() const { return m_midiChecked; }

private:
    struct Frame {
        Node* node;
        size_t nextNest;
    };

    void replay(Node& node);
    void execute(const Event& e);
    void onYield();
    void pollForBox();
    void answerBox(QMessageBox& box);
    Nest* enterNest(bool box);
    void compare(const Snapshot& expected, const QString& where);
    void fail(const QString& what);
    void unwindPlayback();
    QWidget* widgetOf(int target) const;
    int focusNow() const;
    QWindow* keyWindow() const;
    void sendKey(bool press, int vk, const Event& e, bool repeat);

    test::TestApp& m_app;
    const Model& m_model;
    QString m_runName;
    StaffReference m_staff;
    std::vector<Frame> m_frames;
    std::deque<std::string> m_recent;
    QFile m_trace;  // every event, when TONKELIN_MODEL_TRACE names a file
    std::uint64_t m_count = 0;
    QString m_failure;
    QTimer m_boxTimer;
    QMessageBox* m_box = nullptr;
    // The messages taken from the sink and not yet dropped, the first of them the program's
    // message number m_captureBase; how far the program's MIDI stream and take have been
    // compared.
    std::vector<MidiCapture::Message> m_sent;
    std::uint64_t m_captureBase = 0;
    std::uint64_t m_midiChecked = 0;
    const TakeLines* m_takeChecked = nullptr;
    int m_takeLinesChecked = 0;
};

}  // namespace tonkelin::model
