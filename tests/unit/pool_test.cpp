#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "test_util.h"
#include "packer/common/pool.h"
#include "packer/common/sysinfo.h"

namespace {

using pcompress::OrderedPool;

// Work of uneven length finishes out of order; delivery must not.
TEST(OrderedPool, DeliversInSubmissionOrderOnTheProducerThread) {
    for (int workers : {1, 2, 4}) {
        OrderedPool pool(workers);
        std::vector<int> delivered;
        std::atomic<bool> delivered_elsewhere{false};
        const auto producer = std::this_thread::get_id();
        std::mt19937 rng(workers);
        for (int i = 0; i < 60; ++i) {
            const int pause_us = static_cast<int>(rng() % 400);
            pool.submit([pause_us] { std::this_thread::sleep_for(std::chrono::microseconds(pause_us)); },
                        [&, i] {
                            if (std::this_thread::get_id() != producer) delivered_elsewhere = true;
                            delivered.push_back(i);
                        });
        }
        pool.finish();
        ASSERT_EQ(delivered.size(), 60u) << workers;
        for (int i = 0; i < 60; ++i) EXPECT_EQ(delivered[i], i);
        EXPECT_FALSE(delivered_elsewhere);
    }
}

TEST(OrderedPool, WorkRunsInParallelAndNeverDeliversOnAWorker) {
    OrderedPool pool(2);
    // Both jobs wait for each other: only two workers running at once finish.
    std::atomic<int> arrived{0};
    std::vector<std::thread::id> deliver_threads;
    for (int i = 0; i < 2; ++i) {
        pool.submit(
            [&] {
                arrived.fetch_add(1);
                while (arrived.load() < 2) std::this_thread::yield();
            },
            [&] { deliver_threads.push_back(std::this_thread::get_id()); });
    }
    pool.finish();
    ASSERT_EQ(deliver_threads.size(), 2u);
    for (const auto& id : deliver_threads) EXPECT_EQ(id, std::this_thread::get_id());
}

// One worker stuck on its first job: three jobs fit into the queue, the
// fourth submit has to wait until the first one is done and delivered.
TEST(OrderedPool, BackPressureAtThreeTimesTheWorkers) {
    OrderedPool pool(1);
    EXPECT_EQ(pool.max_inflight(), 3u);
    std::atomic<bool> released{false};
    std::atomic<int> submitted{0};
    bool fourth_returned_before_release = false;
    std::vector<int> delivered;
    std::thread producer([&] {
        for (int i = 0; i < 4; ++i) {
            pool.submit(
                [&, i] {
                    if (i == 0)
                        while (!released.load()) std::this_thread::yield();
                },
                [&, i] { delivered.push_back(i); });
            if (i == 3) fourth_returned_before_release = !released.load();
            submitted.fetch_add(1);
        }
        pool.finish();
    });
    while (submitted.load() < 3) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(submitted.load(), 3);
    released = true;
    producer.join();
    EXPECT_FALSE(fourth_returned_before_release);
    ASSERT_EQ(delivered.size(), 4u);
    EXPECT_EQ(delivered.front(), 0);  // delivered while the fourth submit waited
}

// The same stuck worker: try_submit refuses the fourth job at once instead
// of waiting, and takes it once the first one is done.
TEST(OrderedPool, TrySubmitRefusesInsteadOfWaiting) {
    OrderedPool pool(1);
    std::atomic<bool> released{false};
    std::vector<int> delivered;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pool.try_submit(
            [&, i] {
                if (i == 0)
                    while (!released.load()) std::this_thread::yield();
            },
            [&, i] { delivered.push_back(i); }));
    EXPECT_FALSE(pool.try_submit([] {}, [&] { delivered.push_back(99); }));
    released = true;
    while (!pool.try_submit([] {}, [&] { delivered.push_back(3); })) std::this_thread::yield();
    pool.finish();
    EXPECT_EQ(delivered, (std::vector<int>{0, 1, 2, 3}));
}

TEST(OrderedPool, DestructorRunsQueuedWorkButDropsUndeliveredResults) {
    std::atomic<int> ran{0};
    int delivered = 0;
    {
        OrderedPool pool(2);
        for (int i = 0; i < 6; ++i) pool.submit([&] { ran.fetch_add(1); }, [&] { ++delivered; });
        // Deliveries happen only inside submit/finish; some of the first six
        // may have been delivered by later submits, but none after this point.
    }
    EXPECT_EQ(ran.load(), 6);
    EXPECT_LT(delivered, 6);

    OrderedPool idle(0);  // less than one worker counts as one
    EXPECT_EQ(idle.workers(), 1);
    idle.finish();        // nothing submitted: returns at once
}

TEST(Sysinfo, CoresAndMemoryBudget) {
    EXPECT_GE(sysinfo::cores(), 1);
    EXPECT_GE(sysinfo::threads_for(1), 1);
    EXPECT_LE(sysinfo::threads_for(1), sysinfo::cores());
    EXPECT_EQ(sysinfo::threads_for(~0ull), 1);

    testutil::TempDir dir;
    const std::string meminfo = dir / "meminfo";
    testutil::write(meminfo,
                    "MemTotal:       16000000 kB\nMemFree:         1000 kB\n"
                    "MemAvailable:    4194304 kB\nBuffers:  1 kB\n");
    const std::uint64_t gib = 1024ull * 1024 * 1024;
    EXPECT_EQ(sysinfo::threads_for_budget(8, meminfo, gib), 2);
    EXPECT_EQ(sysinfo::threads_for_budget(8, meminfo, 64ull * 1024 * 1024), 8);  // capped by cores
    EXPECT_EQ(sysinfo::threads_for_budget(8, meminfo, 100 * gib), 1);             // at least one
    EXPECT_EQ(sysinfo::threads_for_budget(8, meminfo, 0), 8);
    EXPECT_EQ(sysinfo::threads_for_budget(8, dir / "missing", gib), 8);
    testutil::write(meminfo, "MemTotal: 16000000 kB\n");
    EXPECT_EQ(sysinfo::threads_for_budget(8, meminfo, gib), 8);
}

}  // namespace
