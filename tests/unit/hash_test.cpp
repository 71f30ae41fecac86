#include <gtest/gtest.h>

#include "memory_sink.h"
#include "packer/hash.h"
#include "packer/io/sink_hash.h"
#include "test_util.h"

namespace {

using testutil::MemorySink;
using testutil::TempDir;

const char* const kEmptyMd5 = "d41d8cd98f00b204e9800998ecf8427e";
const char* const kEmptySha = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Digests cover the concatenation, whatever the cut between the files.
TEST(HashFiles, DigestsOfTheConcatenation) {
    TempDir d;
    testutil::write(d / "a", "a");
    testutil::write(d / "b", "");
    testutil::write(d / "c", "bc");
    std::string md5, sha;
    ASSERT_TRUE(packer::hash_files({d / "a", d / "b", d / "c"}, &md5, &sha, nullptr));
    EXPECT_EQ(md5, "900150983cd24fb0d6963f7d28e17f72");  // "abc"
    EXPECT_EQ(sha, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // Blocks of 1 MiB: a file spanning three blocks against the same bytes in
    // two files cut at an odd place.
    std::string big(2 * 1024 * 1024 + 4321, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7919 >> 5);
    testutil::write(d / "whole", big);
    testutil::write(d / "p1", big.substr(0, 1500000));
    testutil::write(d / "p2", big.substr(1500000));
    std::string md5_whole, sha_whole, md5_parts, sha_parts;
    ASSERT_TRUE(packer::hash_files({d / "whole"}, &md5_whole, &sha_whole, nullptr));
    ASSERT_TRUE(packer::hash_files({d / "p1", d / "p2"}, &md5_parts, &sha_parts, nullptr));
    EXPECT_EQ(md5_whole, md5_parts);
    EXPECT_EQ(sha_whole, sha_parts);
    EXPECT_NE(md5_whole, kEmptyMd5);

    std::string only_sha;
    ASSERT_TRUE(packer::hash_files({}, nullptr, &only_sha, nullptr));
    EXPECT_EQ(only_sha, kEmptySha);
    std::string only_md5;
    ASSERT_TRUE(packer::hash_files({d / "b"}, &only_md5, nullptr, nullptr));
    EXPECT_EQ(only_md5, kEmptyMd5);
}

TEST(HashFiles, FailuresLeaveTheOutputsAlone) {
    TempDir d;
    testutil::write(d / "a", std::string(3000000, 'x'));
    std::string md5 = "unchanged", sha = "unchanged";
    EXPECT_FALSE(packer::hash_files({d / "a", d / "missing"}, &md5, &sha, nullptr));
    EXPECT_EQ(md5, "unchanged");
    EXPECT_EQ(sha, "unchanged");

    packer::Progress progress;
    progress.cancel = true;
    EXPECT_FALSE(packer::hash_files({d / "a"}, &md5, &sha, &progress));
    EXPECT_EQ(md5, "unchanged");
    EXPECT_EQ(progress.done.load(), 0u);  // nothing counted after the cancel

    // Without a cancel every byte read is counted (the caller sets the total).
    packer::Progress counted;
    ASSERT_TRUE(packer::hash_files({d / "a", d / "a"}, &md5, &sha, &counted));
    EXPECT_EQ(counted.done.load(), 6000000u);
    EXPECT_EQ(counted.total.load(), 0u);
}

}  // namespace

// The digests taken on the way out match the bytes that reached the sink,
// whatever the sizes of the writes; anything that rewrites or drops the
// output leaves no digests to take.
TEST(HashFiles, TakenWhileWriting) {
    TempDir d;
    std::string data(3 * 1024 * 1024 + 777, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
    testutil::write(d / "ref", data);
    std::string md5_ref, sha_ref;
    ASSERT_TRUE(packer::hash_files({d / "ref"}, &md5_ref, &sha_ref, nullptr));

    for (const std::size_t step : {std::size_t{1}, std::size_t{10240}, std::size_t{1048576}, data.size()}) {
        SCOPED_TRACE(step);
        auto mem = std::make_unique<MemorySink>();
        MemorySink* raw = mem.get();
        packer::HashingSink sink(std::move(mem));
        for (std::size_t at = 0; at < data.size(); at += step)
            ASSERT_TRUE(sink.write(data.data() + at, std::min(step, data.size() - at)));
        ASSERT_TRUE(sink.commit(nullptr));
        EXPECT_EQ(raw->bytes, data);
        std::string md5, sha;
        ASSERT_TRUE(sink.digests(&md5, &sha));
        EXPECT_EQ(md5, md5_ref);
        EXPECT_EQ(sha, sha_ref);
    }

    std::string md5 = "unchanged", sha = "unchanged";
    {
        packer::HashingSink sink(std::make_unique<MemorySink>());
        ASSERT_TRUE(sink.write("abc", 3));
        ASSERT_TRUE(sink.patch(0, "x", 1));
        EXPECT_FALSE(sink.digests(&md5, &sha));
    }
    {
        packer::HashingSink sink(std::make_unique<MemorySink>());
        ASSERT_TRUE(sink.write(data.data(), data.size()));
        sink.discard();
        EXPECT_FALSE(sink.digests(&md5, &sha));
    }
    {
        // Dropped with pieces still queued: the threads end without a hang.
        packer::HashingSink sink(std::make_unique<MemorySink>());
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(sink.write(data.data(), data.size()));
    }
    EXPECT_EQ(md5, "unchanged");
    EXPECT_EQ(sha, "unchanged");
    {
        packer::HashingSink sink(std::make_unique<MemorySink>());
        std::string empty_md5, empty_sha;
        ASSERT_TRUE(sink.digests(&empty_md5, &empty_sha));
        EXPECT_EQ(empty_md5, kEmptyMd5);
        EXPECT_EQ(empty_sha, kEmptySha);
    }
}
