#include "tests/model/random_driver.h"

#include <algorithm>
#include <vector>

namespace tonkelin::model {

namespace {

// Keys that play nothing: letters between the piano keys, digits, semicolon, minus.
constexpr int kOtherKeys[] = {'A', 'F', 'K', 'Q', 'W', '1', '0', 186, 189};

// A mouse button held while the take limit's box opens and let go over the box stops its
// note at once, but shows its key released only with the first mouse event after the box has
// gone (mouseReleaseAfterTheLimitBox in test_model.cpp covers it). The model does not follow
// that delay, so the driver lets go of the mouse before the take fills up; false drives into
// it.
constexpr bool kFreeTheMouseBeforeTheLimit = true;

enum Action {
    PressTableKey,
    PressOtherKey,
    ReleaseKey,
    RepeatKey,
    RepeatPairKey,
    MouseFirst,
    MouseMore,
    MouseRelease,
    DoubleClickKey,
    ClickControl,
    ClickOtherButton,
    ComboPopupPick,
    ComboNavigate,
    TabForward,
    TabBackward,
    MoveClock,
    Deactivate,
    Activate,
};

struct Weighted {
    double weight;
    int value;
};

}  // namespace

RandomDriver::RandomDriver(std::uint64_t seed, std::uint32_t clock)
    : m_rng(seed), m_model(*this, clock) {}

void RandomDriver::make(Node& node, const Event& e) {
    node.event = e;
    ++m_events;
    switch (e.kind) {
        case EventKind::KeyDown:
            m_keysDown.insert(e.vk);
            break;
        case EventKind::KeyUp:
            m_keysDown.erase(e.vk);
            break;
        case EventKind::Deactivate:
            // The user lets go of the keys while another application has the keyboard.
            m_keysDown.clear();
            break;
        case EventKind::Click:
            if (e.button == 1 && e.target == kRecord && m_model.enabled(kRecord))
                m_marathon = chance() < 0.04;
            if (e.button == 1 && e.target == kPlay && m_model.enabled(kPlay)) ++m_playbacks;
            break;
        default:
            break;
    }
    m_model.apply(node);
    if (m_model.recMode() != 1) m_marathon = false;
}

void RandomDriver::next(Node& node) {
    make(node, choose(Where::Top));
}

void RandomDriver::finish(Node& node) {
    Event e;
    if (!m_model.active()) {
        e.kind = EventKind::Activate;
    } else if (m_model.mouseButtons() != 0) {
        e.kind = EventKind::MouseUp;
        e.button = m_model.mouseButtons() & -m_model.mouseButtons();
        e.x = 300;
        e.y = 30;
    } else if (m_closeAtYield == 0 && m_model.enabled(kPlay) && chance() < 0.7) {
        m_closeAtYield = 1 + pick(4);
        e = clickOn(kPlay);
    } else {
        e.kind = EventKind::Close;
    }
    make(node, e);
}

void RandomDriver::fillYield(Model& model, Nest& nest) {
    ++m_yields;
    nest.delta = yieldStep();
    model.advance(nest.delta);
    nest.atStart = model.snapshot();
    if (m_closeAtYield > 0 && --m_closeAtYield == 0) {
        m_closeAtYield = -1;
        // The user lets go of the mouse before reaching for the window's close button.
        for (int b : {1, 2, 4}) {
            if (!(model.mouseButtons() & b)) continue;
            Event up;
            up.kind = EventKind::MouseUp;
            up.button = b;
            up.x = 300;
            up.y = 30;
            make(nest.events.emplace_back(), up);
        }
        Event close;
        close.kind = EventKind::Close;
        make(nest.events.emplace_back(), close);
        return;
    }
    const double r = chance();
    const int count = r < 0.7 ? 0 : r < 0.9 ? 1 : 2 + pick(3);
    for (int i = 0; i < count && !model.closed(); ++i) {
        const bool stopEnabled = model.enabled(kStop);
        const Event e = choose(Where::Yield);
        make(nest.events.emplace_back(), e);
        ++m_yieldEvents;
        // A quick second click in the same batch of events as the Stop.
        const bool stopped =
            stopEnabled && e.kind == EventKind::Click && e.target == kStop && e.button == 1;
        if (stopped && chance() < 0.5 && !model.closed()) {
            const bool play = model.enabled(kPlay) && model.playDepth() < 3 && chance() < 0.5;
            make(nest.events.emplace_back(), clickOn(play ? kPlay : kRecord));
        }
    }
}

void RandomDriver::fillBox(Model& model, Nest& nest) {
    ++m_limits;
    m_marathon = false;
    nest.atStart = model.snapshot();
    const int count = chance() < 0.3 ? 0 : 1 + pick(4);
    for (int i = 0; i < count; ++i) {
        make(nest.events.emplace_back(), choose(Where::Box));
        ++m_boxEvents;
    }
    // With a mouse button held down, the user can only answer the box from the keyboard.
    nest.closeByKey = model.mouseButtons() != 0 || chance() < 0.5;
}

Event RandomDriver::keyEvent(EventKind kind, int vk) {
    Event e;
    e.kind = kind;
    e.vk = vk;
    e.shift = chance() < 0.2;
    const int f = m_model.focus();
    if (f >= 0 && f < kKeyCount) {
        e.ctrl = chance() < 0.05;
        e.alt = chance() < 0.05;
    }
    return e;
}

Event RandomDriver::clickOn(int target, int button) {
    Event e;
    e.kind = EventKind::Click;
    e.target = target;
    e.button = button;
    return e;
}

void RandomDriver::anywhere(Event& e) {
    e.x = pick(624);
    e.y = pick(97);
    // The test library reads the point (0, 0) as "the middle of the window".
    if (e.x == 0 && e.y == 0) e.x = 1;
}

Event RandomDriver::mouseAtKey() {
    Event e;
    const double r = chance();
    int x;
    int y;
    if (r < 0.3) {
        // Where a black key covers the white keys beside it.
        static const std::vector<int> blacks = [] {
            std::vector<int> v;
            for (int k = 0; k < kKeyCount; ++k)
                if (isBlackKey(k)) v.push_back(k);
            return v;
        }();
        const KeyRect rect = keyRect(blacks[size_t(pick(int(blacks.size())))]);
        x = rect.left + pick(rect.width);
        y = pick(rect.height);
    } else if (r < 0.5) {
        x = pick(kKeyboardWidth);
        y = 40 + pick(kKeyboardHeight - 40);
    } else {
        x = pick(kKeyboardWidth);
        y = pick(kKeyboardHeight);
    }
    e.x = kKeyboardLeft + x;
    e.y = kKeyboardTop + y;
    const double b = chance();
    e.button = b < 0.7 ? 1 : b < 0.9 ? 2 : 4;
    return e;
}

std::uint32_t RandomDriver::clockStep() {
    auto upTo = [&](std::uint32_t n) {
        return std::uniform_int_distribution<std::uint32_t>(1, n)(m_rng);
    };
    const double r = chance();
    if (m_marathon || r < 0.5) return upTo(50);
    if (r < 0.8) return upTo(2000);
    if (r < 0.9) return upTo(200000);
    if (r < 0.95) return upTo(0x80000000u);
    // Just short of the tick count's wrap, so that the next events cross it.
    if (r < 0.98) return (0u - m_model.now()) - std::uint32_t(pick(40));
    // Elapsed times of nine digits.
    return 100000000u + upTo(1000000);
}

std::uint32_t RandomDriver::yieldStep() {
    const std::uint32_t due = m_model.untilDue();
    auto below = [&](std::uint32_t n) {
        return n == 0 ? 0u : std::uniform_int_distribution<std::uint32_t>(0, n - 1)(m_rng);
    };
    const double r = chance();
    if (r < 0.45) return due;
    if (r < 0.6) return std::min<std::uint32_t>(due, 1 + std::uint32_t(pick(3)));
    if (r < 0.68) return 0;
    if (r < 0.83) return below(due);
    if (r < 0.95) return due + std::uint32_t(pick(1000));
    if (r < 0.99) return below(0x80000000u);
    return 0xFFFFFFFFu - std::uint32_t(pick(20));
}

Event RandomDriver::choose(Where where) {
    const Model& m = m_model;
    const bool box = where == Where::Box;
    std::vector<Weighted> actions;
    if (!box && !m.active()) {
        actions = {{3, Activate}, {1, MoveClock}};
    } else {
        std::vector<int> tableUp;
        for (const ComputerKey& k : kComputerKeys)
            if (!m_keysDown.count(k.vk)) tableUp.push_back(k.vk);
        const int down = int(m_keysDown.size());
        const int buttons = m.mouseButtons();
        if (!tableUp.empty()) actions.push_back({m_marathon ? 25.0 : 20.0, PressTableKey});
        actions.push_back({2, PressOtherKey});
        if (down > 0) {
            actions.push_back({m_marathon ? 25.0 : 8.0 + 3 * down, ReleaseKey});
            actions.push_back({4, RepeatKey});
            actions.push_back({3, RepeatPairKey});
        }
        const bool nearLimit =
            kFreeTheMouseBeforeTheLimit && m.recMode() == 1 && m.takeCount() >= kTakeLimit - 10;
        if (!box && nearLimit && buttons != 0) {
            actions.clear();
            actions.push_back({1, MouseRelease});
        } else if (!box && nearLimit) {
            // Keys only, until the box has come and gone.
        } else if (!box) {
            if (buttons == 0) {
                actions.push_back({m_marathon ? 15.0 : 10.0, MouseFirst});
                actions.push_back({m_marathon ? 10.0 : 2.0, DoubleClickKey});
                actions.push_back({m_marathon ? 1.0 : 8.0, ClickControl});
                actions.push_back({0.5, ClickOtherButton});
                actions.push_back({1, ComboPopupPick});
                if (!m_marathon) actions.push_back({where == Where::Top ? 0.3 : 0.1, Deactivate});
            } else {
                if (buttons != 7) actions.push_back({2, MouseMore});
                actions.push_back({m_marathon ? 15.0 : 12.0, MouseRelease});
            }
            if (m.focus() == focusOf(kCombo1)) actions.push_back({5, ComboNavigate});
            actions.push_back({1.5, TabForward});
            actions.push_back({0.7, TabBackward});
        }
        actions.push_back({box ? 2.0 : 6.0, MoveClock});
    }

    double total = 0;
    for (const Weighted& a : actions) total += a.weight;
    double r = chance() * total;
    int action = actions.back().value;
    for (const Weighted& a : actions) {
        if (r < a.weight) {
            action = a.value;
            break;
        }
        r -= a.weight;
    }

    auto heldKey = [&] {
        auto it = m_keysDown.begin();
        std::advance(it, pick(int(m_keysDown.size())));
        return *it;
    };
    Event e;
    switch (action) {
        case PressTableKey: {
            std::vector<int> up;
            for (const ComputerKey& k : kComputerKeys)
                if (!m_keysDown.count(k.vk)) up.push_back(k.vk);
            return keyEvent(EventKind::KeyDown, up[size_t(pick(int(up.size())))]);
        }
        case PressOtherKey: {
            const int vk = kOtherKeys[pick(int(std::size(kOtherKeys)))];
            e = keyEvent(EventKind::KeyDown, vk);
            // A key that is down already can only repeat.
            e.autoRepeat = m_keysDown.count(vk) != 0;
            return e;
        }
        case ReleaseKey:
            return keyEvent(EventKind::KeyUp, heldKey());
        case RepeatKey:
            e = keyEvent(EventKind::KeyDown, heldKey());
            e.autoRepeat = true;
            return e;
        case RepeatPairKey:
            e = keyEvent(EventKind::RepeatPair, heldKey());
            e.autoRepeat = true;
            return e;
        case MouseFirst:
            e = mouseAtKey();
            e.kind = EventKind::MouseDown;
            return e;
        case MouseMore: {
            std::vector<int> free;
            for (int b : {1, 2, 4})
                if (!(m.mouseButtons() & b)) free.push_back(b);
            e.kind = EventKind::MouseDown;
            e.button = free[size_t(pick(int(free.size())))];
            anywhere(e);
            return e;
        }
        case MouseRelease: {
            std::vector<int> held;
            for (int b : {1, 2, 4})
                if (m.mouseButtons() & b) held.push_back(b);
            e.kind = EventKind::MouseUp;
            e.button = held[size_t(pick(int(held.size())))];
            anywhere(e);
            return e;
        }
        case DoubleClickKey:
            e = mouseAtKey();
            e.kind = EventKind::DoubleClick;
            return e;
        case ClickControl: {
            auto on = [&](Control c, double yes, double no) { return m.enabled(c) ? yes : no; };
            const bool yield = where == Where::Yield;
            const double stop = m.recMode() == 1 ? (m_marathon ? 0.0 : 3.0) : yield ? 5.0 : 1.0;
            const std::vector<Weighted> targets = {
                {on(kCheck1, 2, 0.2), kCheck1},
                {on(kCheck2, 2, 0.2), kCheck2},
                {on(kCheck3, 1, 0.2), kCheck3},
                {on(kRecord, yield ? 1 : 1.5, 0.3), kRecord},
                {on(kStop, stop, 0.3), kStop},
                {on(kPlay, yield ? (m.playDepth() < 3 ? 1 : 0) : 4, 0.3), kPlay},
                {0.8, kStaffPanel},
            };
            double sum = 0;
            for (const Weighted& t : targets) sum += t.weight;
            double x = chance() * sum;
            for (const Weighted& t : targets) {
                if (x < t.weight) return clickOn(t.value);
                x -= t.weight;
            }
            return clickOn(kStaffPanel);
        }
        case ClickOtherButton: {
            static constexpr int kTargets[] = {kCheck1, kCheck2, kCheck3,    kRecord,
                                               kStop,   kPlay,   kStaffPanel};
            return clickOn(kTargets[pick(int(std::size(kTargets)))], chance() < 0.5 ? 2 : 4);
        }
        case ComboPopupPick:
            e.kind = EventKind::ComboPopup;
            e.target = chance() < 0.3 ? -1 : pick(128);
            return e;
        case ComboNavigate:
            e.kind = EventKind::ComboKey;
            e.move = static_cast<ComboMove>(pick(6));
            return e;
        case TabForward:
            e.kind = EventKind::Tab;
            return e;
        case TabBackward:
            e.kind = EventKind::Backtab;
            return e;
        case Deactivate:
            e.kind = EventKind::Deactivate;
            return e;
        case Activate:
            e.kind = EventKind::Activate;
            return e;
        case MoveClock:
        default:
            e.kind = EventKind::Clock;
            e.delta = clockStep();
            return e;
    }
}

}  // namespace tonkelin::model
