// A worker pool that runs work in parallel and hands the results back in
// submission order, on the thread that submits.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pcompress {

class OrderedPool {
public:
    // Starts `workers` threads (fewer than 1 counts as 1).
    explicit OrderedPool(int workers);
    // Lets the workers run every queued job, then joins them; results that
    // were not delivered yet are dropped.
    ~OrderedPool();
    OrderedPool(const OrderedPool&) = delete;
    OrderedPool& operator=(const OrderedPool&) = delete;

    // Queues one job: `work` runs on a worker, `deliver` later on a thread
    // that calls submit() or finish(), strictly in submission order. Blocks
    // while 3 x workers jobs are queued, delivering finished ones meanwhile.
    void submit(std::function<void()> work, std::function<void()> deliver);
    // Like submit(), but never waits: false (and nothing queued) while
    // max_inflight() jobs are still undelivered. For a caller whose jobs wait
    // on the caller itself, where a blocking submit() could stall for good.
    bool try_submit(std::function<void()> work, std::function<void()> deliver);
    // Returns once every submitted job has been delivered.
    void finish();

    int workers() const { return static_cast<int>(threads_.size()); }
    std::size_t max_inflight() const { return max_inflight_; }

private:
    struct Slot {
        std::function<void()> work;
        std::function<void()> deliver;
        bool started = false;
        bool done = false;
    };

    void worker_loop();
    void deliver_ready(std::unique_lock<std::mutex>& lock);
    // Queues a job once there is room, waiting for it when `wait`; else
    // false when there is none.
    bool push(std::function<void()> work, std::function<void()> deliver, bool wait);

    std::mutex m_;
    std::condition_variable work_available_;
    std::condition_variable slot_finished_;
    std::deque<std::shared_ptr<Slot>> queue_;
    std::vector<std::thread> threads_;
    bool stop_ = false;
    std::size_t max_inflight_ = 3;
};

}  // namespace pcompress
