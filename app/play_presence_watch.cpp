#include "app/play_presence_watch.h"

#include <QEvent>
#include <QWidget>

#include "platform/play_presence.h"

namespace tonkelin {

PlayPresenceWatch::PlayPresenceWatch(QWidget& window, PlayPresence* presence)
    : m_window(window), m_presence(presence) {
    m_window.installEventFilter(this);
}

void PlayPresenceWatch::setPlayingBack(bool playing) {
    m_playingBack = playing;
    tell();
}

bool PlayPresenceWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_window) {
        switch (event->type()) {
            case QEvent::WindowActivate:
                m_active = true;
                tell();
                break;
            case QEvent::WindowDeactivate:
                m_active = false;
                tell();
                break;
            case QEvent::Enter:
                m_pointerOver = true;
                tell();
                break;
            case QEvent::Leave:
                m_pointerOver = false;
                tell();
                break;
            default:
                break;
        }
    }
    return false;
}

void PlayPresenceWatch::tell() {
    const bool canPlay = m_active || m_pointerOver || m_playingBack;
    if (m_presence == nullptr || m_told == canPlay) return;
    m_told = canPlay;
    m_presence->setUserCanPlay(canPlay);
}

}  // namespace tonkelin
