/*
 * Puts a time limit on a call that cannot be cancelled by running it on its own thread, and holds
 * objects that an abandoned call may still touch.
 */
#include "platform/bounded_call.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tonkelin {

bool runWithin(std::chrono::milliseconds limit, std::function<void()> work) {
    struct Progress {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    // Owned by both sides, because a detached thread still locks and signals it after this
    // function has returned.
    auto progress = std::make_shared<Progress>();
    std::thread thread([progress, work = std::move(work)] {
        work();
        std::lock_guard lock(progress->mutex);
        progress->done = true;
        progress->ended.notify_all();
    });
    std::unique_lock lock(progress->mutex);
    // The predicate also covers work that ended before the wait began.
    const bool done = progress->ended.wait_for(lock, limit, [&] { return progress->done; });
    lock.unlock();
    if (done) {
        thread.join();
    } else {
        thread.detach();
    }
    return done;
}

void keepForever(std::shared_ptr<void> object) {
    static std::mutex mutex;
    // Never destroyed: the objects must outlive every static destructor, too.
    static auto* kept = new std::vector<std::shared_ptr<void>>;
    std::lock_guard lock(mutex);
    kept->push_back(std::move(object));
}

}  // namespace tonkelin
