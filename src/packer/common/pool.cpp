/*
 * Runs jobs on worker threads and hands their results back in submission order. Each job is a Slot
 * in one deque guarded by m_: workers take the oldest slot not yet started and run its work
 * outside the lock, then mark it done. The submitting thread pops slots from the front only while
 * they are done and calls their deliver outside the lock. work_available_ wakes idle workers, and
 * slot_finished_ wakes callers waiting for room or for the queue to drain.
 */
#include "packer/common/pool.h"

namespace pcompress {

OrderedPool::OrderedPool(int workers) {
    if (workers < 1) workers = 1;
    // The limit counts queued, running and finished-but-undelivered slots alike, so with 4 workers
    // at most 12 jobs hold their buffers at once.
    max_inflight_ = 3 * static_cast<std::size_t>(workers);
    threads_.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { worker_loop(); });
}

// Workers leave only when no unstarted slot is left and stop_ is set, so queued work still runs;
// nothing here calls deliver.
OrderedPool::~OrderedPool() {
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    work_available_.notify_all();
    for (auto& t : threads_) t.join();
}

void OrderedPool::worker_loop() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        std::shared_ptr<Slot> slot;
        // The scan from the front picks the oldest unstarted job, so work starts in submission
        // order.
        for (const auto& s : queue_) {
            if (!s->started) {
                slot = s;
                break;
            }
        }
        if (!slot) {
            if (stop_) return;
            work_available_.wait(lock);
            continue;
        }
        slot->started = true;
        lock.unlock();
        if (slot->work) slot->work();
        slot->work = nullptr;  // frees the input it captured before delivery
        lock.lock();
        slot->done = true;
        slot_finished_.notify_all();
    }
}

void OrderedPool::deliver_ready(std::unique_lock<std::mutex>& lock) {
    // Stops at the first slot not done even when later ones are, which is what keeps delivery in
    // order.
    while (!queue_.empty() && queue_.front()->done) {
        std::shared_ptr<Slot> slot = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        if (slot->deliver) slot->deliver();
        slot.reset();  // drop the captured buffers outside the lock
        lock.lock();
    }
}

void OrderedPool::submit(std::function<void()> work, std::function<void()> deliver) {
    push(std::move(work), std::move(deliver), true);
}

bool OrderedPool::try_submit(std::function<void()> work, std::function<void()> deliver) {
    return push(std::move(work), std::move(deliver), false);
}

bool OrderedPool::push(std::function<void()> work, std::function<void()> deliver, bool wait) {
    {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            deliver_ready(lock);
            // Delivering first frees room before the size check.
            if (queue_.size() < max_inflight_) break;
            if (!wait) return false;
            slot_finished_.wait(lock);
        }
        auto slot = std::make_shared<Slot>();
        slot->work = std::move(work);
        slot->deliver = std::move(deliver);
        queue_.push_back(std::move(slot));
    }
    work_available_.notify_one();
    return true;
}

void OrderedPool::finish() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        deliver_ready(lock);
        if (queue_.empty()) return;
        slot_finished_.wait(lock);
    }
}

}  // namespace pcompress
