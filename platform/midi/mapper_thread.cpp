#include "platform/midi/mapper_thread.h"

#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/log.h"
#include "platform/midi/mapper_port.h"

namespace tonkelin {

// Shared with the thread, which may outlive its MapperThread when it is left behind.
struct MapperThread::Queue {
    Queue() { messages.reserve(kQueueCapacity); }

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::vector<std::uint32_t> messages;
    bool closing = false;
    bool closed = false;
};

MapperThread::MapperThread(MidiBackendProvider& provider)
    : m_queue(std::make_shared<Queue>()),
      m_thread(&MapperThread::run, m_queue, std::ref(provider)) {}

MapperThread::~MapperThread() {
    close();
}

bool MapperThread::post(std::uint32_t packed) {
    {
        std::lock_guard lock(m_queue->mutex);
        if (m_queue->closing || m_queue->messages.size() >= kQueueCapacity) return false;
        m_queue->messages.push_back(packed);
    }
    m_queue->wake.notify_one();
    return true;
}

void MapperThread::close() {
    if (!m_thread.joinable()) return;
    std::unique_lock lock(m_queue->mutex);
    m_queue->closing = true;
    m_queue->wake.notify_one();
    const bool closed = m_queue->done.wait_for(lock, kCloseLimit, [&] { return m_queue->closed; });
    lock.unlock();
    if (closed) {
        m_thread.join();
    } else {
        qCDebug(lcTonkelin) << "MIDI mapper: the destination does not close; left behind";
        m_thread.detach();
    }
}

void MapperThread::run(std::shared_ptr<Queue> queue, MidiBackendProvider& provider) {
    std::unique_ptr<MidiBackend> backend = provider.openMapper();
    if (backend) {
        qCDebug(lcTonkelin) << "MIDI mapper sends to" << backend->describe().c_str();
    } else {
        qCDebug(lcTonkelin) << "MIDI mapper: no output, running silent";
    }
    MapperPort port(std::move(backend));
    std::vector<std::uint32_t> batch;
    batch.reserve(kQueueCapacity);
    // After the destination has gone: when the system may be looked at again.
    auto nextLook = std::chrono::steady_clock::now();
    for (bool closing = false; !closing;) {
        // Woken now and then, too: a destination can go while nothing is sent to it.
        const auto wakeUp =
            port.lost() ? nextLook : std::chrono::steady_clock::now() + kWatchInterval;
        {
            std::unique_lock lock(queue->mutex);
            queue->wake.wait_until(lock, wakeUp,
                                   [&] { return !queue->messages.empty() || queue->closing; });
            // Swapped, not copied: neither side allocates while playing.
            batch.swap(queue->messages);
            closing = queue->closing;
        }
        if (!closing && port.lost() && std::chrono::steady_clock::now() >= nextLook) {
            port.takeOver(provider.openMapper());
            nextLook = std::chrono::steady_clock::now() + kLookInterval;
        }
        for (std::uint32_t packed : batch) port.send(packed);
        batch.clear();
    }
    port.close();
    std::lock_guard lock(queue->mutex);
    queue->closed = true;
    queue->done.notify_all();
}

}  // namespace tonkelin
