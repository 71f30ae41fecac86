#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "packer/pack.h"
#include "selftest/check.h"
#include "selftest/checks_pack.h"
#include "test_util.h"

namespace fs = std::filesystem;
using packer::Format;
using testutil::TempDir;

namespace {

std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

packer::PackOptions options_for(Format f) {
    packer::PackOptions o;
    o.format = f;
    return o;
}

struct Refusal {
    const char* what;
    std::vector<std::string> inputs;  // relative to the temp folder
    std::string output;               // relative to the temp folder
    Format format;
    std::string password;
    std::uint64_t split;
    const char* error;
    std::string detail;  // "@name…": the temp folder's path of name, then the rest
};

// Every refusal leaves the folder as it was.
TEST(PackErrors, RefusalsTouchNothing) {
    const Refusal cases[] = {
        {"password with tar", {"in"}, "x.tar.gz", Format::TarGz, "geheim", 0, "err.password_format", ""},
        {"password with 7z", {"in"}, "x.7z", Format::SevenZ, "geheim", 0, "err.password_format", ""},
        {"missing input", {"in", "fehlt"}, "x.tar", Format::Tar, "", 0, "err.read", "@fehlt: " + std::string(std::strerror(ENOENT))},
        {"only the target itself", {"x.tar"}, "x.tar", Format::Tar, "", 0, "err.nothing", ""},
        {"no target folder", {"in"}, "gibtsnicht/x.tar", Format::Tar, "", 0, "err.write",
         std::strerror(ENOENT)},
        {"target below a file", {"in"}, "in/a.txt/x.tar", Format::Tar, "", 0, "err.write",
         std::strerror(ENOTDIR)},
        {"split too small", {"in"}, "x.tar", Format::Tar, "", 65535, "err.write", "Teilgroesse zu klein"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        fs::create_directories(d / "in");
        testutil::write(d / "in/a.txt", "a");
        const auto before = listing(d.path());
        std::vector<std::string> inputs;
        for (const auto& i : c.inputs) inputs.push_back(d / i);
        packer::PackOptions o = options_for(c.format);
        o.password = c.password;
        o.split_bytes = c.split;
        const packer::Result r = packer::pack(inputs, d / c.output, o, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.error, c.error);
        // "@name" in a detail stands for the path of `name` in the temp folder.
        EXPECT_EQ(r.detail, c.detail.rfind('@', 0) == 0 ? d / c.detail.substr(1) : c.detail);
        EXPECT_EQ(listing(d.path()), before);
        EXPECT_EQ(listing(d / "in"), std::vector<std::string>{"a.txt"});
    }
}

// Cancel from another thread once data flows: no archive, no ".part", no
// error key.
TEST(PackErrors, CancelMidwayLeavesNothing) {
    TempDir d;
    fs::create_directories(d / "in");
    std::string data(6 * 1024 * 1024, '\0');
    std::uint32_t x = 12345;
    for (auto& c : data) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    testutil::write(d / "in/eins.bin", data);
    testutil::write(d / "in/zwei.bin", data);
    fs::create_directories(d / "out");
    for (Format f : {Format::TarXz, Format::TarGz, Format::TarBz2}) {
        SCOPED_TRACE(packer::label(f));
        packer::Progress progress;
        std::thread canceller([&] {
            while (progress.done.load() == 0) std::this_thread::yield();
            progress.cancel = true;
        });
        packer::PackOptions o = options_for(f);
        o.strength = 2;
        o.split_bytes = f == Format::TarBz2 ? 100000 : 0;
        const packer::Result r = packer::pack({d / "in"}, d / "out/x" + packer::extension(f), o, &progress);
        canceller.join();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(r.error, "");
        EXPECT_LT(progress.done.load(), progress.total.load());
        EXPECT_TRUE(listing(d / "out").empty());
    }
}

TEST(PackErrors, SelftestCancelCheck) {
    TempDir d;
    fs::create_directories(d / "Testordner");
    testutil::write(d / "Testordner/a.txt", "a");
    const int before = selftest::failures();
    selftest::run_cancel_check(d.path(), d / "Testordner");
    EXPECT_EQ(selftest::failures(), before);
    EXPECT_EQ(listing(d.path()), std::vector<std::string>{"Testordner"});
}

}  // namespace
