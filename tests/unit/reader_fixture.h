// Shared by the reader tests: a small tree to pack, and the three ways of
// reading an archive (unpack, list, verify) checked alike.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "packer/listing.h"
#include "packer/pack.h"
#include "packer/unpack.h"
#include "test_util.h"

namespace readertest {

// What reader_tree() holds: file count and data bytes.
inline constexpr int kFiles = 3;
inline constexpr std::uint64_t kBytes = 300000 + 120000 + 5;

// A folder "d" in `root`: a few hundred KB of incompressible bytes, some text
// and a tiny file.
inline void reader_tree(const std::string& root) {
    std::filesystem::create_directories(root + "/d/sub");
    std::string noise(300000, '\0');
    std::mt19937 rng(7);
    for (auto& c : noise) c = static_cast<char>(rng());
    testutil::write(root + "/d/noise.bin", noise);
    testutil::write(root + "/d/sub/text.txt", testutil::sample(120000, 4));
    testutil::write(root + "/d/sub/klein.txt", "Hase\n");
}

// Unpacks, lists and verifies `archive`; everything must succeed and the
// unpacked folder equal `original`.
inline void expect_reads(const std::string& archive, const std::string& work,
                         const std::map<std::string, std::string>& original, const std::string& label) {
    SCOPED_TRACE(archive);
    const std::string target = work + "/unpacked";
    std::filesystem::remove_all(target);
    const packer::Result r = packer::unpack(archive, target, "", nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.error << " " << r.detail;
    EXPECT_EQ(testutil::snapshot(target), original);
    std::filesystem::remove_all(target);
    const packer::Listing l = packer::list(archive, nullptr, 100);
    EXPECT_TRUE(l.ok) << l.error << " " << l.detail;
    EXPECT_EQ(l.files, kFiles);
    if (!label.empty()) {
        EXPECT_EQ(l.format_label, label);
    }
    std::string message;
    EXPECT_TRUE(packer::verify(archive, "", kBytes, kFiles, &message, nullptr)) << message;
}

// Unpacking and listing both fail with `key`; verification fails; nothing is left behind.
inline void expect_fails(const std::string& archive, const std::string& work, const std::string& key,
                         const std::string& detail_part = "") {
    SCOPED_TRACE(archive);
    const std::string target = work + "/failed";
    const packer::Result r = packer::unpack(archive, target, "", nullptr, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, key) << r.detail;
    if (!detail_part.empty()) {
        EXPECT_NE(r.detail.find(detail_part), std::string::npos) << r.detail;
    }
    EXPECT_FALSE(testutil::exists(target));
    EXPECT_FALSE(testutil::exists(target + ".part"));
    const packer::Listing l = packer::list(archive, nullptr, 100);
    EXPECT_FALSE(l.ok);
    EXPECT_EQ(l.error, key) << l.detail;
    std::string message;
    EXPECT_FALSE(packer::verify(archive, "", kBytes, kFiles, &message, nullptr));
}

}  // namespace readertest
