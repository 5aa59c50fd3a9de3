#include "platform/midi/play_presence_signal.h"

namespace tonkelin {

void PlayPresenceSignal::setUserCanPlay(bool canPlay) {
    if (m_canPlay.exchange(canPlay) == canPlay) return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [id, wake] : m_wakes) wake();
}

int PlayPresenceSignal::watch(std::function<void()> wake) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_wakes.emplace(m_nextId, std::move(wake));
    return m_nextId++;
}

void PlayPresenceSignal::unwatch(int id) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_wakes.erase(id);
}

}  // namespace tonkelin
