#include "play/mouse_hold.h"

#include <QMouseEvent>

#include "play/handler_arguments.h"
#include "play/input_view.h"
#include "play/mouse_player.h"

namespace tonkelin {

namespace {

constexpr Qt::MouseButton kSlotButtons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton,
                                            Qt::BackButton, Qt::ForwardButton};

}  // namespace

MouseHold::MouseHold(MousePlayer& player, const InputView& view) : m_player(player), m_view(view) {
    m_holder.fill(kNoKey);
    m_toShow.fill(kNoKey);
}

int MouseHold::slot(Qt::MouseButton button) {
    for (int i = 0; i < kButtons; ++i)
        if (kSlotButtons[i] == button) return i;
    return -1;
}

void MouseHold::buttonUp(int s) {
    const int key = m_holder[s];
    m_holder[s] = kNoKey;
    if (m_view.modalBoxOpen()) {
        m_player.releaseNote(key);
        m_toShow[s] = key;
        return;
    }
    m_player.Command1_MouseUp(static_cast<std::int16_t>(key), mouseButtonCode(kSlotButtons[s]), 0,
                              0, 0);
}

bool MouseHold::filter(QObject* receiver, QMouseEvent& mouse, int key) {
    const QEvent::Type type = mouse.type();
    if (!receiver->isWidgetType() && type == QEvent::MouseButtonRelease) {
        // The window passes a release on to the widget that got the press; when the toolkit
        // has lost that widget it passes it to none, and the key is released here.
        const int s = slot(mouse.button());
        if (s >= 0 && m_holder[s] != kNoKey) {
            const int holder = m_holder[s];
            QMetaObject::invokeMethod(
                this,
                [this, s, holder] {
                    if (m_holder[s] == holder) buttonUp(s);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    // Other window-level events only tell whether buttons are up; widgets get the rest.
    if (!receiver->isWidgetType() && type != QEvent::MouseMove) return false;

    if (!m_view.modalBoxOpen()) {
        for (int& shown : m_toShow) {
            if (shown == kNoKey) continue;
            const int k = shown;
            shown = kNoKey;
            m_player.showReleased(k);
        }
    }

    const int s = slot(mouse.button());
    const auto index = static_cast<std::int16_t>(key);
    const std::int16_t button = mouseButtonCode(mouse.button());
    const std::int16_t shift = shiftFlags(mouse.modifiers());
    const QPointF at = mouse.position();
    if (type == QEvent::MouseButtonRelease) {
        if (s < 0 || m_holder[s] == kNoKey) return key != kNoKey;  // no release of its own
        if (m_holder[s] == key) {
            m_holder[s] = kNoKey;
            m_player.Command1_MouseUp(index, button, shift, float(at.x()), float(at.y()));
            return true;
        }
        buttonUp(s);
        return key != kNoKey;
    }

    // A held button shown up by any other event: its release went astray.
    for (int i = 0; i < kButtons; ++i)
        if (m_holder[i] != kNoKey && !(mouse.buttons() & kSlotButtons[i])) buttonUp(i);

    if (key != kNoKey && s >= 0 &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        // A second press of a held button without its release between: the new press holds.
        m_holder[s] = key;
        m_player.Command1_MouseDown(index, button, shift, float(at.x()), float(at.y()));
        return true;
    }
    return false;
}

}  // namespace tonkelin
