// The MIDI channel's packed messages and the system MIDI stand-in's handle rules; its close
// ends the notes that it left sounding, and nothing else.
#include <QTest>

#include "midi/midi_output.h"
#include "tests/support/capture_midi.h"
#include "tests/support/flush_limit.h"

using namespace tonkelin;
using Messages = std::vector<std::uint32_t>;

class MidiOutputTest : public QObject {
    Q_OBJECT
private slots:
    void packedValues_data();
    void packedValues();
    void noDeviceEveryCallReturns();
    void closeEndsSoundingNotesOnly_data();
    void closeEndsSoundingNotesOnly();
};

void MidiOutputTest::packedValues_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("arg");
    QTest::addColumn<unsigned>("packed");
    QTest::newRow("note on middle C") << "on" << 60 << 0x007F3C90u;
    QTest::newRow("note off middle C") << "off" << 60 << 0x00003C80u;
    QTest::newRow("note on highest") << "on" << 127 << 0x007F7F90u;
    QTest::newRow("note off 0") << "off" << 0 << 0x00000080u;
    QTest::newRow("program 0") << "program" << 0 << 0x000000C0u;
    QTest::newRow("program 127") << "program" << 127 << 0x00007FC0u;
}

void MidiOutputTest::packedValues() {
    QFETCH(QString, op);
    QFETCH(int, arg);
    QFETCH(unsigned, packed);
    MidiCapture capture;
    Winmm winmm(capture);
    MidiOutput out(winmm);
    out.OpenMidiOutput();
    winmm.begin();
    QVERIFY(out.hMidiOut != 0);
    if (op == "on") out.NoteOn(arg);
    if (op == "off") out.NoteOff(arg);
    if (op == "program") out.ProgramChange(static_cast<std::int16_t>(arg));
    QVERIFY(winmm.flush(test::kFlushLimit));
    QCOMPARE(capture.packed(), std::vector<std::uint32_t>{packed});
}

void MidiOutputTest::noDeviceEveryCallReturns() {
    MidiCapture capture;
    capture.present = false;
    Winmm winmm(capture);
    QCOMPARE(winmm.midiOutGetNumDevs(), 0u);
    MidiOutput out(winmm);
    out.OpenMidiOutput();
    QCOMPARE(out.hMidiOut, HMIDIOUT(0));
    out.NoteOn(60);
    out.AllNotesOff();
    out.CloseMidiOutput();
    QCOMPARE(winmm.midiOutShortMsg(0, 0x90), MMSYSERR_INVALHANDLE);
    QVERIFY(capture.messages().empty());
    QCOMPARE(capture.opens(), 0);
}

void MidiOutputTest::closeEndsSoundingNotesOnly_data() {
    QTest::addColumn<Messages>("sent");
    QTest::addColumn<Messages>("atClose");
    QTest::newRow("nothing sent") << Messages{} << Messages{};
    QTest::newRow("a program change sounds nothing") << Messages{0xC0u} << Messages{};
    QTest::newRow("a held note") << Messages{0x007F3C90u} << Messages{0x3C80u};
    QTest::newRow("a released note") << Messages{0x007F3C90u, 0x3C80u} << Messages{};
    QTest::newRow("on twice, one note-off")
        << Messages{0x007F3C90u, 0x007F3C90u} << Messages{0x3C80u};
    QTest::newRow("on twice, off once")
        << Messages{0x007F3C90u, 0x007F3C90u, 0x3C80u} << Messages{};
    QTest::newRow("velocity 0 ends a note") << Messages{0x007F3C90u, 0x3C90u} << Messages{};
    QTest::newRow("ascending, whatever the order played")
        << Messages{0x007F5F90u, 0x007F2490u, 0x007F3C90u, 0x3C80u} << Messages{0x2480u, 0x5F80u};
    Messages thenAllNotesOff{0x007F2490u, 0x007F5F90u};
    for (std::uint32_t n = 0; n < 128; ++n) thenAllNotesOff.push_back(0x80u + 256u * n);
    QTest::newRow("after all notes off") << thenAllNotesOff << Messages{};
    QTest::newRow("on its own channel")
        << Messages{0x007F3C99u, 0x007F3C90u} << Messages{0x3C80u, 0x3C89u};
}

void MidiOutputTest::closeEndsSoundingNotesOnly() {
    QFETCH(Messages, sent);
    QFETCH(Messages, atClose);
    MidiCapture capture;
    Winmm winmm(capture);
    HMIDIOUT handle = 0;
    QCOMPARE(winmm.midiOutOpen(&handle, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    winmm.begin();
    for (std::uint32_t m : sent) QCOMPARE(winmm.midiOutShortMsg(handle, m), MMSYSERR_NOERROR);
    QVERIFY(winmm.flush(test::kFlushLimit));
    capture.clear();
    std::vector<bool> openWhenSent;  // written on the mapper's thread, read after its close
    capture.setOnSend([&](std::uint32_t) { openWhenSent.push_back(capture.isOpen()); });
    QCOMPARE(winmm.midiOutClose(handle), MMSYSERR_NOERROR);
    QCOMPARE(capture.packed(), atClose);
    // Before the port goes, and no reset of any kind.
    QCOMPARE(openWhenSent, std::vector<bool>(atClose.size(), true));
    QCOMPARE(capture.closes(), 1);
    QCOMPARE(winmm.midiOutClose(handle), MMSYSERR_INVALHANDLE);
    QCOMPARE(winmm.midiOutShortMsg(handle, 0x007F3C90u), MMSYSERR_INVALHANDLE);
    QCOMPARE(capture.packed(), atClose);
}

QTEST_MAIN(MidiOutputTest)
#include "test_midi_output.moc"
