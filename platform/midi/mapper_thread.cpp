#include "platform/midi/mapper_thread.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/log.h"
#include "platform/midi/mapper_port.h"

namespace tonkelin {

// The messages on their way from the callers to the thread, and how far the thread has got.
// Shared with the thread, which may outlive its MapperThread when it is left behind.
class MapperThread::Queue {
public:
    explicit Queue(Now now) : m_now(now) { m_messages.reserve(kQueueCapacity); }

    Clock::time_point now() const { return m_now(); }

    // The thread may begin: look at the system and open the destination.
    void begin() { raise(m_begun, m_wake); }

    // The thread's side: waits for begin(), the close or `limit`; true unless closing came
    // first.
    bool waitToBegin(std::optional<std::chrono::milliseconds> limit) {
        std::unique_lock lock(m_mutex);
        const auto begunOrClosing = [&] { return m_begun || m_closing; };
        if (limit) {
            m_wake.wait_for(lock, *limit, begunOrClosing);
        } else {
            m_wake.wait(lock, begunOrClosing);
        }
        return !m_closing || m_begun;
    }

    bool post(std::uint32_t packed) {
        {
            std::lock_guard lock(m_mutex);
            if (m_closing || m_messages.size() >= kQueueCapacity) return false;
            m_messages.push_back({packed, m_now()});
            ++m_posted;
        }
        m_wake.notify_one();
        return true;
    }

    // The thread's side: waits for messages, the close or `wakeUp`, and swaps the queued
    // messages into the empty `batch` (swapped, not copied: neither side allocates while
    // playing). True once closing has begun; `batch` then holds the last messages.
    bool take(std::vector<Posted>& batch, std::chrono::steady_clock::time_point wakeUp) {
        std::unique_lock lock(m_mutex);
        m_wake.wait_until(lock, wakeUp, [&] { return !m_messages.empty() || m_closing; });
        batch.swap(m_messages);
        return m_closing;
    }

    // The thread's side: `count` more messages have been passed on.
    void passedOn(std::size_t count) {
        {
            std::lock_guard lock(m_mutex);
            m_passedOn += count;
        }
        m_progress.notify_all();
    }

    // The thread's side: the destination is closed and the thread about to end.
    void closed() { raise(m_closed, m_progress); }

    bool flush(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        const std::uint64_t posted = m_posted;
        return m_progress.wait_for(lock, limit, [&] { return m_passedOn >= posted || m_closed; });
    }

    // Asks the thread to close and waits for it, at most `limit`; false when it is not done.
    bool close(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        m_closing = true;
        m_wake.notify_one();
        return m_progress.wait_for(lock, limit, [&] { return m_closed; });
    }

private:
    // Sets `flag` and wakes whoever waits on `condition` for it.
    void raise(bool& flag, std::condition_variable& condition) {
        {
            std::lock_guard lock(m_mutex);
            flag = true;
        }
        condition.notify_all();
    }

    const Now m_now;
    std::mutex m_mutex;
    std::condition_variable m_wake;      // the thread: messages, or the close
    std::condition_variable m_progress;  // the callers: messages passed on, or the thread done
    std::vector<Posted> m_messages;
    std::uint64_t m_posted = 0;
    std::uint64_t m_passedOn = 0;
    bool m_begun = false;
    bool m_closing = false;
    bool m_closed = false;
};

MapperThread::MapperThread(MidiBackendProvider& provider,
                           std::optional<std::chrono::milliseconds> beginLimit, Now now)
    : m_queue(std::make_shared<Queue>(now)),
      m_thread(&MapperThread::run, m_queue, std::ref(provider), beginLimit) {}

MapperThread::~MapperThread() {
    close();
}

void MapperThread::begin() {
    m_queue->begin();
}

bool MapperThread::post(std::uint32_t packed) {
    return m_queue->post(packed);
}

bool MapperThread::flush(std::chrono::milliseconds limit) {
    if (!m_thread.joinable()) return true;
    return m_queue->flush(limit);
}

void MapperThread::close() {
    if (!m_thread.joinable()) return;
    if (m_queue->close(kCloseLimit)) {
        m_thread.join();
    } else {
        qCDebug(lcTonkelin) << "MIDI mapper: the destination does not close; left behind";
        m_thread.detach();
    }
}

void MapperThread::run(std::shared_ptr<Queue> queue, MidiBackendProvider& provider,
                       std::optional<std::chrono::milliseconds> beginLimit) {
    if (!queue->waitToBegin(beginLimit)) {
        qCDebug(lcTonkelin) << "MIDI mapper: closed before it began; nothing opened";
        queue->closed();
        return;
    }
    std::unique_ptr<MidiBackend> backend = provider.openBackend();
    if (backend) {
        qCDebug(lcTonkelin) << "MIDI mapper sends to" << backend->describe().c_str();
    } else {
        qCDebug(lcTonkelin) << "MIDI mapper: no output, running silent";
    }
    MapperPort port(std::move(backend));
    std::vector<Posted> batch;
    batch.reserve(kQueueCapacity);
    // After the destination has gone: when the system may be looked at again.
    auto nextLook = Clock::now();
    // Once a destination has gone: whether the first is back, and when to ask next.
    bool afterLoss = false;
    auto nextReturnLook = Clock::now();
    for (bool closing = false; !closing;) {
        // Woken now and then, too: a destination can go while nothing is sent to it.
        auto wakeUp = Clock::now() + kWatchInterval;
        if (port.lost()) {
            wakeUp = nextLook;
        } else if (afterLoss) {
            wakeUp = std::min(wakeUp, nextReturnLook);
        }
        closing = queue->take(batch, wakeUp);
        if (!closing && port.lost() && Clock::now() >= nextLook) {
            port.takeOver(provider.openBackend());
            afterLoss = true;
            nextLook = Clock::now() + kLookInterval;
            nextReturnLook = nextLook;
        } else if (!closing && afterLoss && !port.lost() && Clock::now() >= nextReturnLook) {
            port.takeOver(provider.openReturned([&port] { port.leave(); }));
            nextReturnLook = Clock::now() + kLookInterval;
        }
        for (const Posted& message : batch) {
            // Read for each: passing one on may take long (a synthesizer loading an instrument).
            if (queue->now() - message.at > kLateLimit) {
                port.sendLate(message.packed);
            } else {
                port.send(message.packed);
            }
        }
        queue->passedOn(batch.size());
        batch.clear();
    }
    port.close();
    queue->closed();
}

}  // namespace tonkelin
