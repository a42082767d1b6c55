#include "settings/QueuedProfileStore.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace horavell {

// What the window and the writing thread share. Saves are numbered in the order they are
// queued; a batch holds the changes of consecutive saves of one file.
struct QueuedProfileStore::Queue {
    struct Batch {
        std::string path;
        std::vector<ProfileChange> changes;
        std::uint64_t last = 0; // the number of its newest save
        bool started = false;   // being made: later saves go to a batch of their own
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Batch> batches;
    std::uint64_t queued = 0;     // the newest save's number
    std::uint64_t made = 0;       // every save up to this number has been made or has failed
    std::uint64_t awaited = 0;    // the save the window waits for, 0 while it waits for none
    bool awaitedFailed = false;   // the batch of the awaited save failed
    std::uint64_t overdue = 0;    // a wait for this save ran out: the file system hangs until then
    std::uint64_t flushedOut = 0; // a flush's wait for this save ran out
    std::vector<std::string> lateFailures;
    bool stopping = false;  // no more saves come: the thread ends once the queue is empty
    bool abandoned = false; // given up: the thread touches nothing of the program any more

    bool hangs() const { return made < overdue; }
    bool waitMade(std::unique_lock<std::mutex>& lock, std::uint64_t save, unsigned waitMs) {
        return changed.wait_for(lock, std::chrono::milliseconds(waitMs),
                                [&] { return made >= save; });
    }
};

QueuedProfileStore::QueuedProfileStore(ProfileStore& store, ThreadSignal& signal)
    : m_store(store), m_signal(signal), m_queue(std::make_shared<Queue>()) {
    std::thread([queue = m_queue, &store, &signal] { writeQueued(queue, store, signal); }).detach();
}

QueuedProfileStore::~QueuedProfileStore() {
    std::unique_lock lock(m_queue->mutex);
    m_queue->stopping = true;
    m_queue->changed.notify_all();
    const unsigned waitMs = m_queue->made < m_queue->flushedOut ? 0 : EndSaveWaitMs;
    if (m_queue->changed.wait_for(lock, std::chrono::milliseconds(waitMs),
                                  [&] { return m_queue->batches.empty() && !m_queue->stopping; }))
        return;
    m_queue->abandoned = true;
    const std::string* named = nullptr;
    for (const Queue::Batch& batch : m_queue->batches)
        if (!named || *named != batch.path) {
            named = &batch.path;
            std::fprintf(stderr,
                         "Horavell: gave up waiting for %s; its newest settings are not saved\n",
                         batch.path.c_str());
        }
}

std::optional<std::string> QueuedProfileStore::readString(const std::string& path,
                                                          const std::string& section,
                                                          const std::string& key) {
    return m_store.readString(path, section, key);
}

std::vector<ProfileEntry> QueuedProfileStore::readSection(const std::string& path,
                                                          const std::string& section) {
    return m_store.readSection(path, section);
}

bool QueuedProfileStore::write(const std::string& path, const std::vector<ProfileChange>& changes) {
    std::unique_lock lock(m_queue->mutex);
    Queue& queue = *m_queue;
    const std::uint64_t save = ++queue.queued;
    if (!queue.batches.empty() && !queue.batches.back().started &&
        queue.batches.back().path == path) {
        Queue::Batch& batch = queue.batches.back();
        batch.changes.insert(batch.changes.end(), changes.begin(), changes.end());
        batch.last = save;
    } else {
        queue.batches.push_back({path, changes, save});
    }
    queue.changed.notify_all();
    queue.awaited = save;
    queue.awaitedFailed = false;
    const bool made = !queue.hangs() && queue.waitMade(lock, save, PromptWaitMs);
    queue.awaited = 0;
    if (made)
        return !queue.awaitedFailed;
    queue.overdue = save;
    lock.unlock();
    if (OnLate)
        OnLate();
    return true;
}

std::vector<std::string> QueuedProfileStore::takeLateFailures() {
    m_signal.clear();
    const std::lock_guard lock(m_queue->mutex);
    return std::exchange(m_queue->lateFailures, {});
}

bool QueuedProfileStore::busy() const {
    const std::lock_guard lock(m_queue->mutex);
    return !m_queue->batches.empty();
}

QueuedProfileStore::Flushed QueuedProfileStore::flush(unsigned waitMs) {
    std::unique_lock lock(m_queue->mutex);
    Queue& queue = *m_queue;
    const std::uint64_t save = queue.queued;
    queue.awaited = save;
    queue.awaitedFailed = false;
    const bool made = queue.waitMade(lock, save, waitMs);
    queue.awaited = 0;
    if (!made) {
        queue.overdue = save;
        queue.flushedOut = save;
        return Flushed::TimedOut;
    }
    const bool failed = queue.awaitedFailed || !queue.lateFailures.empty();
    queue.lateFailures.clear();
    return failed ? Flushed::Failed : Flushed::Written;
}

// The writing thread: makes the queued batches one by one until the queue is stopped and empty,
// or given up.
void QueuedProfileStore::writeQueued(const std::shared_ptr<Queue>& queue, ProfileStore& store,
                                     ThreadSignal& signal) {
    std::unique_lock lock(queue->mutex);
    for (;;) {
        queue->changed.wait(
            lock, [&] { return !queue->batches.empty() || queue->stopping || queue->abandoned; });
        if (queue->abandoned || queue->batches.empty())
            break;
        Queue::Batch& batch = queue->batches.front();
        batch.started = true;
        const std::string path = batch.path;
        const std::vector<ProfileChange> changes = std::move(batch.changes);
        lock.unlock();
        const bool written = store.write(path, changes);
        lock.lock();
        if (queue->abandoned)
            return;
        queue->made = queue->batches.front().last;
        queue->batches.pop_front();
        if (!written && queue->awaited != 0 && queue->made >= queue->awaited) {
            queue->awaitedFailed = true;
        } else if (!written) {
            queue->lateFailures.push_back(path);
            signal.raise();
        }
        queue->changed.notify_all();
    }
    // The store's owner waits for this to know that the thread is done with it.
    queue->stopping = false;
    queue->changed.notify_all();
}

} // namespace horavell
