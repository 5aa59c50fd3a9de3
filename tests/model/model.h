#pragma once

// A reference model of Tonkelin written from its behaviour tables, in plain C++: it knows
// nothing of the program's classes. It keeps what a user and a MIDI device can observe (key
// colours, held keys, the recorder state, enabled flags, focus, the take, the MIDI stream,
// the heads on the staff) and predicts it for every user event.
//
// Events that the program handles inside a nested event loop (the playback's waits and the
// take limit's message box) are asked of the model's Script at the moment the program would
// run them, so that the events and the model's expectations form one tree that a replayer
// sends to the real window afterwards.

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace tonkelin::model {

constexpr int kKeyCount = 48;
constexpr int kTakeLimit = 10000;
// Key colours as 0xAARRGGBB values: pressed red, and the keys' own white and black.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;

// The window's controls other than the keys, in the order of the Tab key after the keys.
enum Control { kCheck1, kCheck2, kCombo1, kCheck3, kRecord, kStop, kPlay, kControlCount };
// A click target besides the controls: the staff panel.
constexpr int kStaffPanel = kControlCount;

// Focus: 0..47 a key button, kKeyCount + Control a control, or one of these.
constexpr int kFocusNone = -1;
constexpr int kFocusBox = -2;
constexpr int focusOf(Control c) {
    return kKeyCount + c;
}

enum class Caption { Empty, Initial, Marker };

enum class EventKind {
    KeyDown,      // a key goes down (auto-repeated when the key is already held)
    KeyUp,        // a held key comes up
    RepeatPair,   // X11 auto-repeat of a held key: a repeated release, then a repeated press
    MouseDown,    // a mouse button goes down at a window point
    MouseUp,      // a held mouse button comes up
    DoubleClick,  // two quick clicks on a key with one button
    Click,        // press and release of one button on a control or the staff panel
    ComboPopup,   // a click on the instrument list, then a pick in its popup or Escape
    ComboKey,     // a navigation key on the focused instrument list
    Tab,
    Backtab,
    Clock,       // the tick count moves on
    Deactivate,  // another application takes the keyboard
    Activate,    // the window is activated again
    Close,       // the window is closed
};

enum class ComboMove { Up, Down, PageUp, PageDown, Home, End };

struct Event {
    EventKind kind = EventKind::Clock;
    int vk = 0;  // key events: the Windows virtual-key code of the physical key
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool autoRepeat = false;
    int x = 0;  // mouse events: window client coordinates
    int y = 0;
    int button = 1;  // 1 left, 2 right, 4 middle
    int target = 0;  // Click: a Control or kStaffPanel; ComboPopup: the row picked, or -1
    ComboMove move = ComboMove::Down;
    std::uint32_t delta = 0;  // Clock
};

std::string describe(const Event& e);

struct MidiMessage {
    std::uint32_t packed;
    std::uint32_t tick;
};

// The lines of one take, from its Record click on. Lines are only appended, so a count
// fixes the take as it stood at any moment.
using TakeLines = std::vector<std::string>;

// Heads on the staff: (key, check1, check2) as bit key + 48 * (check1 + 2 * check2).
using HeadSet = std::bitset<kKeyCount * 4>;
constexpr int headBit(int key, int check1, int check2) {
    return key + kKeyCount * (check1 + 2 * check2);
}

struct StaffImage {
    int clef = 0;
    HeadSet heads;
    bool operator==(const StaffImage&) const = default;
};

// What the replayer compares with the real program.
struct Snapshot {
    std::string keyState;
    int recMode = 0;
    std::uint32_t recStartTick = 0;
    std::array<int, 3> checks{};
    int comboIndex = 0;
    std::array<bool, kControlCount> enabled{};
    std::array<std::uint32_t, kKeyCount> colours{};
    Caption caption12 = Caption::Initial;
    Caption caption24 = Caption::Empty;
    int focus = 0;
    std::shared_ptr<const TakeLines> take;
    int takeCount = 0;
    int listIndex = -1;
    std::uint64_t midiCount = 0;
    StaffImage staff;
    int placementCalls = 0;
    bool lastTopmost = false;
    std::uint32_t now = 0;
    bool closed = false;
};

struct Nest;

// One event with the model's state after it and what it ran nested inside.
struct Node {
    Event event;
    Snapshot after;
    std::deque<Nest> nests;
};

// One entry into a nested event loop: a playback's yield or the take limit's box.
struct Nest {
    bool box = false;
    std::uint32_t delta = 0;  // yield: the clock moves on this much first
    bool closeByKey = false;  // box: closed with Return instead of a click on OK
    Snapshot atStart;         // after the delta, before the events
    std::deque<Node> events;
};

class Model;

// Supplies the events of nested loops while the model runs an event.
class Script {
public:
    virtual ~Script() = default;
    virtual void fillYield(Model& model, Nest& nest) = 0;
    virtual void fillBox(Model& model, Nest& nest) = 0;
};

class Model {
public:
    // The program right after start-up, the clock at `now`.
    Model(Script& script, std::uint32_t now);

    // Runs node.event, filling node.nests through the script, and sets node.after.
    void apply(Node& node);
    // Within a nest: the clock moves on.
    void advance(std::uint32_t delta) { m_now += delta; }
    Snapshot snapshot() const;

    // What the driver needs to choose events a user could make.
    bool held(int position) const { return m_keyState[position - 1] == '1'; }
    int recMode() const { return m_recMode; }
    bool enabled(Control c) const { return m_enabled[c]; }
    int focus() const;
    bool active() const { return m_active; }
    bool boxOpen() const { return m_boxDepth > 0; }
    int mouseButtons() const { return m_mouseButtons; }
    int takeCount() const { return int(m_take->size()); }
    int playDepth() const { return m_playDepth; }
    bool closed() const { return m_closed; }
    std::uint32_t now() const { return m_now; }
    // While a playback waits: the milliseconds until its line is due.
    std::uint32_t untilDue() const;
    const std::vector<MidiMessage>& midi() const { return m_midi; }
    std::uint64_t midiBase() const { return m_midiBase; }
    // Forgets the messages before the given absolute count.
    void dropMidiBefore(std::uint64_t absolute);

private:
    struct Line {
        std::uint32_t time;
        int note;
        char kind;
    };

    void run(const Event& e);
    void keyDown(const Event& e);
    void keyUp(const Event& e);
    void mouseDown(const Event& e);
    void mouseUp(int button);
    void click(int target, int button);
    void comboKey(ComboMove move);

    // The program's handlers and operations.
    void Command1_KeyDown(int vk);
    void Command1_KeyUp(int vk);
    void releaseKey(int row);
    void Command1_MouseDown(int key);
    void Command1_MouseUp(int key);
    void Check1_Click();
    void Check3_Click();
    void Command2_Click(int index);
    void StartRecording();
    void StopTransport();
    void StartPlayback();
    bool waitForLine(const Line& line);
    void AppendTakeEvent(int note, bool press);
    void PaintClef();
    void DrawNoteHead(int key);
    void RedrawHeldNotes();
    void send(std::uint32_t packed);
    void NoteOn(int note) { send(0x90u + 256u * unsigned(note) + 0x7F0000u); }
    void NoteOff(int note) { send(0x80u + 256u * unsigned(note)); }
    void ProgramChange(int program) { send(0xC0u + 256u * unsigned(program)); }
    void AllNotesOff();

    // Focus and enabled flags as the toolkit moves them.
    void setFocus(int f) { m_windowFocus = f; }
    void setEnabled(Control c, bool on);
    int nextInChain(int from, bool forward) const;
    bool canTakeTabFocus(int f) const;

    Script& m_script;
    std::vector<Node*> m_nodes;  // the events being run, innermost last

    std::string m_keyState = std::string(26, '0');
    std::array<int, 17> m_keyNote{};           // note switched on by each held computer key
    std::array<int, kKeyCount> m_mouseNote{};  // note switched on by each key's last press
    int m_recMode = 0;
    std::uint32_t m_recStartTick = 0;
    std::array<int, 3> m_checks{};
    int m_comboIndex = 0;
    std::array<bool, kControlCount> m_enabled{};
    std::array<std::uint32_t, kKeyCount> m_colours{};
    Caption m_caption12 = Caption::Initial;
    Caption m_caption24 = Caption::Empty;
    int m_windowFocus = 0;
    bool m_active = true;
    int m_boxDepth = 0;
    int m_mouseButtons = 0;
    int m_mouseKey = -1;  // the key that holds the mouse while a button is down
    std::shared_ptr<TakeLines> m_take = std::make_shared<TakeLines>();
    int m_listIndex = -1;
    std::vector<const Line*> m_waiting;  // the lines that playbacks wait for, innermost last
    int m_playDepth = 0;
    std::vector<MidiMessage> m_midi;
    std::uint64_t m_midiBase = 0;
    std::bitset<128> m_sounding;  // notes switched on and not yet off, as the mapper sees them
    StaffImage m_staff;
    int m_placementCalls = 0;
    bool m_lastTopmost = false;
    std::uint32_t m_now;
    bool m_closed = false;
};

// The key table of the computer keyboard: virtual-key code, base note, lit key, by position.
struct ComputerKey {
    int vk;
    int baseNote;
    int screenKey;
};
extern const std::array<ComputerKey, 17> kComputerKeys;
// Position (1..17) of a virtual-key code, or 0.
int positionOf(int vk);

bool isBlackKey(int key);
// Key geometry inside the keyboard's client area: left, width, height.
struct KeyRect {
    int left, top, width, height;
};
KeyRect keyRect(int key);
// The keyboard's client area in window coordinates.
constexpr int kKeyboardLeft = 60;
constexpr int kKeyboardTop = 4;
constexpr int kKeyboardWidth = 560;
constexpr int kKeyboardHeight = 59;
// The key under a point of the keyboard's client area: black keys lie in front.
int keyAt(int x, int y);

// "TTTTTTTT NNN K".
std::string takeLine(std::uint32_t elapsed, int note, bool press);

}  // namespace tonkelin::model
