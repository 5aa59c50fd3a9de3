#include "tests/model/model.h"

#include <sstream>

namespace tonkelin::model {

const std::array<ComputerKey, 17> kComputerKeys = {{
    {'Z', 60, 12},
    {'S', 61, 13},
    {'X', 62, 14},
    {'D', 63, 15},
    {'C', 64, 16},
    {'V', 65, 17},
    {'G', 66, 18},
    {'B', 67, 19},
    {'H', 68, 20},
    {'N', 69, 21},
    {'J', 70, 22},
    {'M', 71, 23},
    {188, 72, 24},
    {'L', 73, 25},
    {190, 74, 26},
    {187, 75, 27},
    {191, 76, 28},
}};

int positionOf(int vk) {
    for (int i = 0; i < int(kComputerKeys.size()); ++i)
        if (kComputerKeys[i].vk == vk) return i + 1;
    return 0;
}

bool isBlackKey(int key) {
    switch (key % 12) {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10:
            return true;
        default:
            return false;
    }
}

KeyRect keyRect(int key) {
    int whitesBelow = 0;
    for (int k = 0; k < key; ++k)
        if (!isBlackKey(k)) ++whitesBelow;
    if (isBlackKey(key)) return {20 * (whitesBelow - 1) + 12, 0, 16, 40};
    return {20 * whitesBelow, 0, 20, 59};
}

int keyAt(int x, int y) {
    for (int k = 0; k < kKeyCount; ++k) {
        if (!isBlackKey(k)) continue;
        const KeyRect r = keyRect(k);
        if (x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height) return k;
    }
    const int white = x / 20;
    int seen = 0;
    for (int k = 0; k < kKeyCount; ++k) {
        if (isBlackKey(k)) continue;
        if (seen == white) return k;
        ++seen;
    }
    return -1;
}

std::string takeLine(std::uint32_t elapsed, int note, bool press) {
    const std::string time = "00000000" + std::to_string(elapsed);
    const std::string noteField = "000" + std::to_string(note);
    return time.substr(time.size() - 8) + " " + noteField.substr(noteField.size() - 3) +
           (press ? " P" : " S");
}

std::string describe(const Event& e) {
    std::ostringstream s;
    auto mods = [&] {
        if (e.shift) s << " shift";
        if (e.ctrl) s << " ctrl";
        if (e.alt) s << " alt";
    };
    static const char* const kControls[] = {"Check1", "Check2", "Combo1", "Check3",
                                            "Record", "Stop",   "Play",   "staff panel"};
    static const char* const kMoves[] = {"Up", "Down", "PageUp", "PageDown", "Home", "End"};
    switch (e.kind) {
        case EventKind::KeyDown:
            s << "key down vk " << e.vk << (e.autoRepeat ? " (auto-repeat)" : "");
            mods();
            break;
        case EventKind::KeyUp:
            s << "key up vk " << e.vk;
            mods();
            break;
        case EventKind::RepeatPair:
            s << "auto-repeat release/press pair vk " << e.vk;
            break;
        case EventKind::MouseDown:
            s << "mouse down button " << e.button << " at " << e.x << "," << e.y;
            if (e.x >= kKeyboardLeft && e.y >= kKeyboardTop &&
                e.x < kKeyboardLeft + kKeyboardWidth && e.y < kKeyboardTop + kKeyboardHeight)
                s << " (over key " << keyAt(e.x - kKeyboardLeft, e.y - kKeyboardTop) << ")";
            break;
        case EventKind::MouseUp:
            s << "mouse up button " << e.button << " at " << e.x << "," << e.y;
            break;
        case EventKind::DoubleClick:
            s << "double click button " << e.button << " at " << e.x << "," << e.y << " (key "
              << keyAt(e.x - kKeyboardLeft, e.y - kKeyboardTop) << ")";
            break;
        case EventKind::Click:
            s << "click button " << e.button << " on " << kControls[e.target];
            break;
        case EventKind::ComboPopup:
            s << "instrument list popup, "
              << (e.target < 0 ? std::string("Escape") : "pick row " + std::to_string(e.target));
            break;
        case EventKind::ComboKey:
            s << "instrument list key " << kMoves[int(e.move)];
            break;
        case EventKind::Tab:
            s << "Tab";
            break;
        case EventKind::Backtab:
            s << "Shift+Tab";
            break;
        case EventKind::Clock:
            s << "clock +" << e.delta;
            break;
        case EventKind::Deactivate:
            s << "window deactivated";
            break;
        case EventKind::Activate:
            s << "window activated";
            break;
        case EventKind::Close:
            s << "window closed";
            break;
    }
    return s.str();
}

Model::Model(Script& script, std::uint32_t now) : m_script(script), m_now(now) {
    for (int k = 0; k < kKeyCount; ++k) {
        m_colours[k] = isBlackKey(k) ? kBlack : kWhite;
        m_mouseNote[k] = k + 48;
    }
    m_enabled = {true, true, true, true, true, false, false};
    // Start-up selects the first instrument.
    ProgramChange(0);
}

int Model::focus() const {
    if (m_boxDepth > 0) return kFocusBox;
    if (!m_active) return kFocusNone;
    return m_windowFocus;
}

std::uint32_t Model::untilDue() const {
    if (m_waiting.empty()) return 0;
    const std::uint32_t elapsed = m_now - m_recStartTick;
    const std::uint32_t time = m_waiting.back()->time;
    return elapsed >= time ? 0 : time - elapsed;
}

void Model::dropMidiBefore(std::uint64_t absolute) {
    const auto n = static_cast<std::ptrdiff_t>(absolute - m_midiBase);
    m_midi.erase(m_midi.begin(), m_midi.begin() + n);
    m_midiBase = absolute;
}

Snapshot Model::snapshot() const {
    Snapshot s;
    s.keyState = m_keyState;
    s.recMode = m_recMode;
    s.recStartTick = m_recStartTick;
    s.checks = m_checks;
    s.comboIndex = m_comboIndex;
    s.enabled = m_enabled;
    s.colours = m_colours;
    s.caption12 = m_caption12;
    s.caption24 = m_caption24;
    s.focus = focus();
    s.take = m_take;
    s.takeCount = int(m_take->size());
    s.listIndex = m_listIndex;
    s.midiCount = m_midiBase + m_midi.size();
    s.staff = m_staff;
    s.placementCalls = m_placementCalls;
    s.lastTopmost = m_lastTopmost;
    s.now = m_now;
    s.closed = m_closed;
    return s;
}

void Model::apply(Node& node) {
    m_nodes.push_back(&node);
    if (!m_closed) run(node.event);
    m_nodes.pop_back();
    node.after = snapshot();
}

void Model::run(const Event& e) {
    switch (e.kind) {
        case EventKind::KeyDown:
            keyDown(e);
            break;
        case EventKind::KeyUp:
            keyUp(e);
            break;
        case EventKind::RepeatPair:
            // The repeated release is dropped; the repeated press is a key-down.
            keyDown(e);
            break;
        case EventKind::MouseDown:
            mouseDown(e);
            break;
        case EventKind::MouseUp:
            mouseUp(e.button);
            break;
        case EventKind::DoubleClick:
            for (int i = 0; i < 2; ++i) {
                mouseDown(e);
                mouseUp(e.button);
            }
            break;
        case EventKind::Click:
            click(e.target, e.button);
            break;
        case EventKind::ComboPopup:
            if (!m_enabled[kCombo1]) break;
            setFocus(focusOf(kCombo1));
            if (e.target >= 0) {
                // Picking an entry selects it, the one already selected too.
                m_comboIndex = e.target;
                ProgramChange(m_comboIndex);
            }
            break;
        case EventKind::ComboKey:
            if (focus() == focusOf(kCombo1)) comboKey(e.move);
            break;
        case EventKind::Tab:
        case EventKind::Backtab:
            if (focus() >= 0) setFocus(nextInChain(focus(), e.kind == EventKind::Tab));
            break;
        case EventKind::Clock:
            m_now += e.delta;
            break;
        case EventKind::Deactivate:
            for (int p = 1; p <= 17; ++p)
                if (held(p)) releaseKey(p);
            m_active = false;
            break;
        case EventKind::Activate:
            m_active = true;
            break;
        case EventKind::Close:
            // The mapper's close ends the notes that it has left sounding.
            for (int n = 0; n < 128; ++n)
                if (m_sounding.test(size_t(n))) NoteOff(n);
            m_closed = true;
            break;
    }
}

void Model::keyDown(const Event& e) {
    const int f = focus();
    // Only a key button plays; the other controls and the message box ignore these keys.
    if (f >= 0 && f < kKeyCount) Command1_KeyDown(e.vk);
}

void Model::keyUp(const Event& e) {
    const int f = focus();
    if (f >= 0 && f < kKeyCount) {
        Command1_KeyUp(e.vk);
        return;
    }
    // Elsewhere in the program the release of a held key is honoured all the same.
    const int p = positionOf(e.vk);
    if (f != kFocusNone && p != 0 && held(p)) releaseKey(p);
}

void Model::mouseDown(const Event& e) {
    // The key pressed first holds the mouse until every button is up again.
    if (m_mouseButtons == 0) m_mouseKey = keyAt(e.x - kKeyboardLeft, e.y - kKeyboardTop);
    m_mouseButtons |= e.button;
    const int key = m_mouseKey;
    // A press gives the focus to the innermost widget under the pointer, from the key that
    // receives it outwards, that takes the focus by click; it stops at a widget with the focus.
    const KeyRect r = keyRect(key);
    const int x = e.x - kKeyboardLeft - r.left;
    const int y = e.y - kKeyboardTop - r.top;
    if (x >= 0 && y >= 0 && x < r.width && y < r.height)
        setFocus(key);
    else if (focus() != key && e.x >= 58 && e.x < 58 + 564 && e.y >= 2 && e.y < 2 + 63)
        setFocus(0);  // the keyboard's container passes the focus on to the first key
    Command1_MouseDown(key);
}

void Model::mouseUp(int button) {
    m_mouseButtons &= ~button;
    const int key = m_mouseKey;
    if (m_mouseButtons == 0) m_mouseKey = -1;
    Command1_MouseUp(key);
}

void Model::click(int target, int button) {
    if (target == kStaffPanel) {
        // The staff panel passes the focus it receives on to the first key.
        setFocus(0);
        return;
    }
    const auto c = static_cast<Control>(target);
    if (!m_enabled[c]) return;
    setFocus(focusOf(c));
    if (button != 1) return;  // the buttons react to the left button only
    switch (c) {
        case kCheck1:
            m_checks[0] ^= 1;
            Check1_Click();
            break;
        case kCheck2:
            m_checks[1] ^= 1;
            setFocus(0);
            break;
        case kCheck3:
            m_checks[2] ^= 1;
            Check3_Click();
            break;
        case kRecord:
            Command2_Click(0);
            break;
        case kStop:
            Command2_Click(1);
            break;
        case kPlay:
            Command2_Click(2);
            break;
        case kCombo1:
        case kControlCount:
            break;
    }
}

void Model::comboKey(ComboMove move) {
    int n = m_comboIndex;
    switch (move) {
        case ComboMove::Up:
        case ComboMove::PageUp:
            n = m_comboIndex - 1;
            break;
        case ComboMove::Down:
        case ComboMove::PageDown:
            n = m_comboIndex + 1;
            break;
        case ComboMove::Home:
            n = 0;
            break;
        case ComboMove::End:
            n = 127;
            break;
    }
    if (n < 0 || n > 127 || n == m_comboIndex) return;
    m_comboIndex = n;
    ProgramChange(n);
}

void Model::Command1_KeyDown(int vk) {
    const int p = positionOf(vk);
    if (p == 0) return;
    const ComputerKey& row = kComputerKeys[p - 1];
    const bool newNote = !held(p);
    m_keyState[p - 1] = '1';
    m_colours[row.screenKey] = kRed;
    if (!newNote) return;
    const int note = row.baseNote - 12 * m_checks[0];
    m_keyNote[p - 1] = note;
    NoteOn(note);
    AppendTakeEvent(note, true);
    RedrawHeldNotes();
}

void Model::Command1_KeyUp(int vk) {
    const int p = positionOf(vk);
    if (p != 0) releaseKey(p);
}

void Model::releaseKey(int p) {
    const ComputerKey& row = kComputerKeys[p - 1];
    const bool wasHeld = held(p);
    m_keyState[p - 1] = '0';
    m_colours[row.screenKey] = isBlackKey(row.screenKey) ? kBlack : kWhite;
    if (!wasHeld) return;
    // The note that the press switched on, whatever the octave button says now.
    const int note = m_keyNote[p - 1];
    NoteOff(note);
    AppendTakeEvent(note, false);
    PaintClef();
    RedrawHeldNotes();
}

void Model::Command1_MouseDown(int key) {
    const int note = key + 48 - 12 * m_checks[0];
    m_mouseNote[key] = note;
    NoteOn(note);
    AppendTakeEvent(note, true);
    m_colours[key] = kRed;
    DrawNoteHead(key);
}

void Model::Command1_MouseUp(int key) {
    const int note = m_mouseNote[key];
    NoteOff(note);
    AppendTakeEvent(note, false);
    m_colours[key] = keyRect(key).width == 16 ? kBlack : kWhite;
    PaintClef();
}

void Model::Check1_Click() {
    PaintClef();
    if (m_checks[0] == 0) {
        m_caption12 = Caption::Marker;
        m_caption24 = Caption::Empty;
    } else {
        m_caption12 = Caption::Empty;
        m_caption24 = Caption::Marker;
    }
    setFocus(0);
}

void Model::Check3_Click() {
    ++m_placementCalls;
    m_lastTopmost = m_checks[2] == 1;
}

void Model::Command2_Click(int index) {
    if (index == 0) StartRecording();
    if (index == 1) StopTransport();
    if (index == 2) StartPlayback();
    if (m_closed) return;
    setFocus(0);
}

void Model::StartRecording() {
    m_take = std::make_shared<TakeLines>();
    m_listIndex = -1;
    setEnabled(kCheck1, false);
    setEnabled(kCheck2, false);
    setEnabled(kRecord, false);
    setEnabled(kStop, true);
    setEnabled(kPlay, false);
    setEnabled(kCheck3, false);
    setEnabled(kCombo1, false);
    m_recMode = 1;
    m_recStartTick = m_now;
}

void Model::StopTransport() {
    setEnabled(kCheck1, true);
    setEnabled(kCheck2, true);
    setEnabled(kRecord, true);
    setEnabled(kStop, false);
    setEnabled(kPlay, !m_take->empty());
    setEnabled(kCheck3, true);
    setEnabled(kCombo1, true);
    m_recMode = 0;
    AllNotesOff();
}

void Model::StartPlayback() {
    setEnabled(kRecord, false);
    setEnabled(kStop, true);
    setEnabled(kPlay, false);
    m_recMode = 2;
    m_recStartTick = m_now;
    m_listIndex = -1;
    ++m_playDepth;
    for (;;) {
        ++m_listIndex;
        const std::string& text = (*m_take)[size_t(m_listIndex)];
        const Line line{std::uint32_t(std::stoul(text.substr(0, 8))), std::stoi(text.substr(9, 3)),
                        text.back()};
        if (!waitForLine(line)) {
            --m_playDepth;
            return;
        }
        // A Record click inside the wait may have emptied the take and reset the cursor.
        if (m_listIndex >= int(m_take->size()) - 1) break;
    }
    --m_playDepth;
    StopTransport();
}

bool Model::waitForLine(const Line& line) {
    for (;;) {
        if (m_now - m_recStartTick >= line.time) {
            if (line.kind == 'P')
                NoteOn(line.note);
            else
                NoteOff(line.note);
            return true;
        }
        if (m_recMode == 0) return true;
        Nest& nest = m_nodes.back()->nests.emplace_back();
        m_waiting.push_back(&line);
        m_script.fillYield(*this, nest);
        m_waiting.pop_back();
        if (m_closed) return false;
    }
}

void Model::AppendTakeEvent(int note, bool press) {
    if (m_recMode != 1) return;
    if (int(m_take->size()) >= kTakeLimit) return;
    m_take->push_back(takeLine(m_now - m_recStartTick, note, press));
    if (int(m_take->size()) != kTakeLimit) return;
    Nest& nest = m_nodes.back()->nests.emplace_back();
    nest.box = true;
    ++m_boxDepth;
    m_script.fillBox(*this, nest);
    --m_boxDepth;
    Command2_Click(1);
}

void Model::PaintClef() {
    m_staff.clef = m_checks[0];
    m_staff.heads.reset();
}

void Model::DrawNoteHead(int key) {
    m_staff.heads.set(size_t(headBit(key, m_checks[0], m_checks[1])));
}

void Model::RedrawHeldNotes() {
    for (int p = 1; p <= 17; ++p)
        if (held(p)) DrawNoteHead(p + 11);
}

void Model::send(std::uint32_t packed) {
    const auto note = size_t((packed >> 8) & 0x7F);
    if ((packed & 0xF0) == 0x90) m_sounding.set(note);
    if ((packed & 0xF0) == 0x80) m_sounding.reset(note);
    m_midi.push_back({packed, m_now});
}

void Model::AllNotesOff() {
    for (int n = 0; n < 128; ++n) NoteOff(n);
}

void Model::setEnabled(Control c, bool on) {
    m_enabled[c] = on;
    // A control that loses its enabled flag passes the focus on as the Tab key would.
    if (!on && m_windowFocus == focusOf(c)) m_windowFocus = nextInChain(focusOf(c), true);
}

bool Model::canTakeTabFocus(int f) const {
    return f < kKeyCount || m_enabled[f - kKeyCount];
}

int Model::nextInChain(int from, bool forward) const {
    const int n = kKeyCount + kControlCount;
    for (int k = 1; k <= n; ++k) {
        const int c = ((from + (forward ? k : -k)) % n + n) % n;
        if (canTakeTabFocus(c)) return c;
    }
    return from;
}

}  // namespace tonkelin::model
