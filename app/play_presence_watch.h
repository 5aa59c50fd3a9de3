#pragma once

#include <QObject>
#include <optional>

class QWidget;

namespace tonkelin {

class PlayPresence;

// Tells the platform whether the user can play: while the window is active or the pointer is
// over it, or while a take plays back. The platform's audio may rest otherwise.
class PlayPresenceWatch final : public QObject {
public:
    // `presence` may be null: then nobody listens.
    PlayPresenceWatch(QWidget& window, PlayPresence* presence);

    void setPlayingBack(bool playing);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tell();

    QWidget& m_window;
    PlayPresence* const m_presence;
    bool m_active = false;
    bool m_pointerOver = false;
    bool m_playingBack = false;
    std::optional<bool> m_told;
};

}  // namespace tonkelin
