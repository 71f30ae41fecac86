// The 7z writer's plan: the packing order (copies of a folder side by side)
// and where the blocks are cut.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "packer/sevenz/cuts_write.h"
#include "packer/sevenz/order_write.h"

namespace {

using packer::sevenz::block_counts;
using packer::sevenz::plan_cuts;
using U = std::vector<std::uint64_t>;
constexpr std::uint64_t M = 1 << 20;

std::vector<std::string> order_of(const std::vector<zipw::Item>& items) {
    std::atomic<bool> cancel{false};
    std::vector<std::string> names;
    for (const auto& p : packer::sevenz::plan(items, cancel)) names.push_back(items[p.item].name);
    return names;
}

zipw::Item file(const std::string& name, std::uint64_t size) {
    zipw::Item i;
    i.src = "/nonexistent/" + name;  // unreadable: never taken for machine code
    i.name = name;
    i.size = size;
    return i;
}

// A tree and its copy go file by file; a namesake of another size, and
// files without a namesake, keep the order by folder, extension and name.
TEST(SevenzPlan, CopiesOfAFolderGoSideBySide) {
    zipw::Item dir;
    dir.name = "b";
    dir.kind = 1;
    const std::vector<zipw::Item> items = {
        file("b/y.py", 1000), file("a/y.py", 1010), file("a/x.py", 500), file("b/x.py", 500),
        file("a/only.txt", 10), dir, file("c/x.py", 5000), file("b/z.txt", 70),
    };
    EXPECT_EQ(order_of(items), (std::vector<std::string>{"b", "a/x.py", "b/x.py", "a/y.py", "b/y.py", "a/only.txt",
                                                        "b/z.txt", "c/x.py"}));
}

TEST(SevenzPlan, BlockCounts) {
    struct Case {
        const char* what;
        U totals;
        std::uint64_t most, least, whole;
        int workers;
        U counts;
    };
    const Case kCases[] = {
        {"small: one block, too small to share", {6 * M}, 48 * M, 4 * M, 128 * M, 2, {1}},
        {"one folder shared by two workers", {33 * M}, 48 * M, 4 * M, 128 * M, 2, {2}},
        {"a whole number of rounds", {120 * M}, 48 * M, 4 * M, 128 * M, 2, {4}},
        {"folders share the rounds", {45 * M, 122 * M}, 48 * M, 4 * M, 128 * M, 2, {1, 3}},
        {"the folder with the largest blocks gives one more", {30 * M, 40 * M}, 48 * M, 4 * M, 128 * M, 4, {2, 2}},
        {"one worker: up to `whole` in one block", {100 * M, 0}, 48 * M, 4 * M, 128 * M, 1, {1, 0}},
        {"one worker, a larger folder", {200 * M}, 48 * M, 4 * M, 128 * M, 1, {5}},
        {"empty", {}, 48 * M, 4 * M, 128 * M, 2, {}},
        {"a folder of at most a worker's share stays whole", {68 * M, 140 * M}, 48 * M, 4 * M, 128 * M, 2, {1, 3}},
        {"…and not above `whole`", {130 * M, 300 * M}, 48 * M, 4 * M, 128 * M, 2, {3, 7}},
    };
    for (const Case& c : kCases) EXPECT_EQ(block_counts(c.totals, c.most, c.least, c.whole, c.workers), c.counts) << c.what;
}

TEST(SevenzPlan, CutsMoveToTheStartOfAFileNearby) {
    struct Case {
        const char* what;
        U sizes;
        std::uint64_t count;
        U cuts;
    };
    const Case kCases[] = {
        {"two files of about half: between them", {33, 35}, 2, {33}},
        {"one file: in its middle", {64}, 2, {32}},
        {"no start within an eighth of a block", {20, 44}, 2, {32}},
        {"three blocks over many files", {10, 10, 10, 11, 10, 9}, 3, {20, 41}},
        {"one block: no cut", {5, 5}, 1, {}},
    };
    for (const Case& c : kCases) {
        U sizes;
        for (std::uint64_t s : c.sizes) sizes.push_back(s * M);
        U cuts;
        for (std::uint64_t s : c.cuts) cuts.push_back(s * M);
        EXPECT_EQ(plan_cuts(sizes, c.count), cuts) << c.what;
    }
}

}  // namespace
