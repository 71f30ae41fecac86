// The 7z writer's packing order: copies of a folder side by side.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "packer/sevenz/order_write.h"

namespace {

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

}  // namespace
