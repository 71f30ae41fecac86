/*
 * Tests the sink that output is written through, as one file or as a split set. A single-file sink
 * writes to a .part temporary beside the target, and commit moves it onto the target name. A split
 * sink creates numbered volumes on demand, named by part_name, and split_parts finds a set again
 * from a volume's name. Each test opens a sink, writes and patches bytes already written, then
 * commits or discards; destroying an uncommitted sink, like discard, leaves nothing. The tests
 * also pin how commit treats an earlier output and names that others placed where temporaries
 * would go.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <numeric>

#include "test_util.h"
#include "packer/io/sink.h"

using testutil::exists;
using testutil::TempDir;

namespace {

// Deterministic bytes that differ from position to position; i * 131 alone repeats every 256
// bytes, and the i >> 8 term shifts each 256-byte block, so a byte range copied to the wrong
// offset shows in the comparisons.
std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 + (i >> 8));
    return s;
}

}  // namespace

TEST(FileSink, CommitPublishesAndReplaces) {
    TempDir d;
    const std::string out = d / "a.zip";
    testutil::write(out, "old content");
    std::string err;
    auto sink = Sink::open(out, 0, &err);
    ASSERT_TRUE(sink) << err;
    EXPECT_TRUE(exists(out + ".part"));
    ASSERT_TRUE(sink->write("hello world", 11));
    EXPECT_TRUE(sink->write(nullptr, 0));
    EXPECT_EQ(sink->tell(), 11u);
    // Overwrites bytes 6 to 10 in place; the write position stays at 11, so the next write
    // appends.
    ASSERT_TRUE(sink->patch(6, "WORLD", 5));
    ASSERT_TRUE(sink->write("!", 1));
    // Bytes 10 to 12 would end one past the 12 bytes written.
    EXPECT_FALSE(sink->patch(10, "xyz", 3)) << "patch past the end must not extend the file";
    std::vector<std::string> names;
    ASSERT_TRUE(sink->commit(&names));
    EXPECT_EQ(names, std::vector<std::string>{out});
    EXPECT_EQ(testutil::read(out), "hello WORLD!");
    EXPECT_FALSE(exists(out + ".part"));
}

TEST(FileSink, DestroyOrDiscardLeavesNothing) {
    TempDir d;
    {
        // Left at the end of this scope without commit, so the destructor has to remove the
        // temporary.
        auto sink = Sink::open(d / "x.tar", 0, nullptr);
        ASSERT_TRUE(sink);
        sink->write("abc", 3);
    }
    auto sink = Sink::open(d / "y.tar", 0, nullptr);
    sink->write("abc", 3);
    sink->discard();
    EXPECT_FALSE(exists(d / "x.tar"));
    EXPECT_FALSE(exists(d / "x.tar.part"));
    EXPECT_FALSE(exists(d / "y.tar"));
    EXPECT_FALSE(exists(d / "y.tar.part"));
}

TEST(FileSink, UnwritableFolderReportsTheSystemMessage) {
    TempDir d;
    testutil::write(d / "file", "");
    std::string err;
    EXPECT_FALSE(Sink::open(d / "file/sub.zip", 0, &err));
    EXPECT_EQ(err, "Not a directory");
}

TEST(SplitSink, SizeLimits) {
    TempDir d;
    std::string err;
    // 65536 bytes is the smallest accepted part size; 65535 and 1 are refused, the latter with no
    // error string asked for.
    EXPECT_FALSE(Sink::open(d / "a", 65535, &err));
    EXPECT_EQ(err, "Teilgroesse zu klein");
    EXPECT_FALSE(Sink::open(d / "a", 1, nullptr));
    EXPECT_TRUE(Sink::open(d / "a", 65536, nullptr));
}

TEST(SplitSink, VolumesAreCutAtThePartSize) {
    TempDir d;
    const std::string base = d / "big.zip";
    auto sink = Sink::open(base, 100000, nullptr);
    ASSERT_TRUE(sink);
    const std::string data = pattern(250000);
    // Uneven write sizes so that writes straddle volume borders.
    std::size_t pos = 0;
    // The steps add up to 250000: the 3-byte write runs from 99999 to 100002 and crosses the first
    // border, and the last one crosses 200000.
    for (std::size_t step : {1u, 99998u, 3u, 7000u, 142998u}) {
        ASSERT_TRUE(sink->write(data.data() + pos, step));
        pos += step;
    }
    ASSERT_EQ(pos, data.size());
    EXPECT_EQ(sink->tell(), 250000u);
    std::vector<std::string> names;
    ASSERT_TRUE(sink->commit(&names));
    // 250000 bytes at 100000 per part give volumes of 100000, 100000 and 50000 bytes.
    ASSERT_EQ(names, (std::vector<std::string>{base + ".001", base + ".002", base + ".003"}));
    EXPECT_EQ(testutil::read(names[0]), data.substr(0, 100000));
    EXPECT_EQ(testutil::read(names[1]), data.substr(100000, 100000));
    EXPECT_EQ(testutil::read(names[2]), data.substr(200000));
    for (const auto& n : names) EXPECT_FALSE(exists(n + ".part"));

    std::vector<std::string> found;
    std::string set_base;
    // Named by its middle volume, the set is still found from .001 on, and the base name is the
    // path without the suffix.
    ASSERT_TRUE(split_parts(base + ".002", &found, &set_base));
    EXPECT_EQ(found, names);
    EXPECT_EQ(set_base, base);
}

TEST(SplitSink, ExactMultipleMakesNoEmptyTrailingVolume) {
    TempDir d;
    auto sink = Sink::open(d / "e", 65536, nullptr);
    const std::string data = pattern(2 * 65536);
    ASSERT_TRUE(sink->write(data.data(), data.size()));
    std::vector<std::string> names;
    ASSERT_TRUE(sink->commit(&names));
    EXPECT_EQ(names.size(), 2u);
    EXPECT_FALSE(exists(d / "e.003"));
}

TEST(SplitSink, PatchAcrossAVolumeBoundary) {
    TempDir d;
    const std::string base = d / "p";
    const std::uint64_t part = 65536;
    auto sink = Sink::open(base, part, nullptr);
    std::string data = pattern(3 * part);
    ASSERT_TRUE(sink->write(data.data(), data.size()));
    // Bytes part - 4 to part + 5: the first four land at the end of volume one, the other six at
    // the start of volume two.
    ASSERT_TRUE(sink->patch(part - 4, "ABCDEFGHIJ", 10));
    // It would end at 3 * part + 1, one past the data.
    EXPECT_FALSE(sink->patch(3 * part - 2, "XYZ", 3));
    // Writing continues at the end of the data after the patch, so these 4 bytes open a fourth
    // volume.
    ASSERT_TRUE(sink->write("tail", 4));
    std::vector<std::string> names;
    ASSERT_TRUE(sink->commit(&names));
    ASSERT_EQ(names.size(), 4u);
    data.replace(part - 4, 10, "ABCDEFGHIJ");
    data += "tail";
    std::string joined;
    for (const auto& n : names) joined += testutil::read(n);
    EXPECT_EQ(joined, data);
    EXPECT_EQ(testutil::read(names[0]).substr(part - 4), "ABCD");
    EXPECT_EQ(testutil::read(names[1]).substr(0, 6), "EFGHIJ");
}

// Output that fits into one volume is no set: it is committed under the
// plain name (replacing a file there, like a single-file output, and an
// earlier set of that name), whether it is empty, small or exactly one volume
// long; nothing numbered is left.
TEST(SplitSink, OneVolumeIsCommittedUnderThePlainName) {
    // 0 gives an empty output and 65536 a volume filled exactly, which must not yet count as a
    // set.
    const std::size_t sizes[] = {0, 8500, 65536};
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        TempDir d;
        const std::string base = d / "notes.zip";
        testutil::write(base, "older archive");
        // Stale .001 and .002 of an earlier set, which commit has to remove.
        for (int n : {1, 2}) testutil::write(part_name(base, n), "older set");
        auto sink = Sink::open(base, 65536, nullptr);
        const std::string data = pattern(size);
        ASSERT_TRUE(sink->write(data.data(), data.size()));
        // Only the empty case skips the patch.
        if (size >= 8) {
            ASSERT_TRUE(sink->patch(2, "PATCHED", 7));
        }
        std::vector<std::string> names;
        ASSERT_TRUE(sink->commit(&names));
        ASSERT_EQ(names, std::vector<std::string>{base});
        std::string expected = data;
        if (size >= 8) expected.replace(2, 7, "PATCHED");
        EXPECT_EQ(testutil::read(base), expected);
        std::size_t files = 0;
        for (const auto& e : std::filesystem::directory_iterator(d.path())) files += e.exists() ? 1 : 0;
        EXPECT_EQ(files, 1u) << "no volume and no temporary beside it";
    }
}

TEST(SplitSink, DestroyWithoutCommitRemovesEveryVolume) {
    TempDir d;
    {
        auto sink = Sink::open(d / "gone.zip", 65536, nullptr);
        // 200000 bytes at 65536 per part fill three volumes and start a fourth (196608 + 3392),
        // all of which the destructor removes.
        const std::string data = pattern(200000);
        ASSERT_TRUE(sink->write(data.data(), data.size()));
    }
    EXPECT_TRUE(std::filesystem::is_empty(d.path()));
}

TEST(SplitSink, FailedVolumeCreationFailsTheWrite) {
    TempDir d;
    // Opening succeeds although the folder is missing; the failure shows at the first write, which
    // has to create the first volume.
    auto sink = Sink::open(d / "no/such/dir/x.zip", 65536, nullptr);
    ASSERT_TRUE(sink);  // volumes are created on demand
    EXPECT_FALSE(sink->write("x", 1));
    sink->discard();
}

// Names already present where a temporary would go belong to someone else: a
// link planted there must not carry the archive to its target, a file of that
// name must not be overwritten or removed. The output is still written.
TEST(Sink, TemporariesNeverTakeForeignNames) {
    struct Case {
        const char* what;
        std::uint64_t split;
        std::vector<std::string> taken;  // names planted beside the output
    } const cases[] = {
        {"single file", 0, {"x.zip.part", "x.zip.1.part"}},
        {"split set", 65536, {"x.zip.001.part", "x.zip.002.1.part", "x.zip.002.part"}},
    };
    for (bool keep : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (keep ? ", commit" : ", discard"));
            TempDir d;
            testutil::write(d / "opfer", "unberuehrt");
            std::map<std::string, std::string> before;
            for (std::size_t i = 0; i < c.taken.size(); ++i) {
                // The first taken name is a link to opfer, so writing through it would alter that
                // file; the others are plain files with distinct content to compare afterwards.
                if (i == 0) {
                    std::filesystem::create_symlink(d / "opfer", d / c.taken[i]);
                } else {
                    testutil::write(d / c.taken[i], "fremd " + std::to_string(i));
                    before[c.taken[i]] = "fremd " + std::to_string(i);
                }
            }
            const std::string data = pattern(100000);
            std::string err;
            // 100000 bytes: one file without splitting, two volumes of at most 65536 bytes in the
            // split case.
            auto sink = Sink::open(d / "x.zip", c.split, &err);
            ASSERT_TRUE(sink) << err;
            ASSERT_TRUE(sink->write(data.data(), data.size()));
            std::vector<std::string> names;
            if (keep) {
                ASSERT_TRUE(sink->commit(&names));
            } else {
                sink->discard();
            }
            std::string joined;
            for (const auto& n : names) joined += testutil::read(n);
            EXPECT_EQ(joined, keep ? data : "");
            EXPECT_EQ(testutil::read(d / "opfer"), "unberuehrt");
            // The link itself must still be there, not replaced by a temporary or a volume.
            EXPECT_TRUE(std::filesystem::is_symlink(d / c.taken[0]));
            for (const auto& [name, content] : before) EXPECT_EQ(testutil::read(d / name), content) << name;
            // Nothing of ours is left beside the output.
            std::size_t files = 0;
            for (const auto& e : std::filesystem::directory_iterator(d.path())) {
                (void)e;
                ++files;
            }
            // opfer, the planted names and the committed outputs (none after discard); any further
            // entry is a leftover temporary.
            EXPECT_EQ(files, 1 + c.taken.size() + names.size());
        }
    }
}

// A set written again with fewer volumes takes the old higher-numbered ones
// away (they would be read as part of it), as far as they run without a gap
// and are plain files.
TEST(SplitSink, CommitRemovesStaleVolumesOfAnEarlierSet) {
    TempDir d;
    const std::string base = d / "set.zip";
    // An earlier set of volumes 1 to 5 and 7, with 6 missing.
    for (int n : {1, 2, 3, 4, 5, 7}) testutil::write(part_name(base, n), "alt");
    auto sink = Sink::open(base, 65536, nullptr);
    const std::string data = pattern(100000);
    ASSERT_TRUE(sink->write(data.data(), data.size()));
    std::vector<std::string> names;
    ASSERT_TRUE(sink->commit(&names));
    // 100000 bytes need two volumes, so 3 to 5 are stale and 7 lies beyond the gap.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(testutil::read(names[0]) + testutil::read(names[1]), data);
    for (int n : {3, 4, 5}) EXPECT_FALSE(exists(part_name(base, n))) << n;
    EXPECT_EQ(testutil::read(part_name(base, 7)), "alt") << "after a gap: not part of the set";
    std::vector<std::string> parts;
    // With 3 gone, the set found from the first volume is exactly the two new ones.
    ASSERT_TRUE(split_parts(names[0], &parts, nullptr));
    EXPECT_EQ(parts, names);

    // A folder or link in the way ends the clean-up and stays.
    for (int n : {3, 4, 5}) testutil::write(part_name(base, n), "alt");
    std::filesystem::remove(part_name(base, 3));
    // A folder at volume 3 stops the clean-up there, so volumes 4 and 5 keep their content
    // although they follow it without a gap.
    std::filesystem::create_directory(part_name(base, 3));
    sink = Sink::open(base, 65536, nullptr);
    ASSERT_TRUE(sink->write(data.data(), data.size()));
    names.clear();
    ASSERT_TRUE(sink->commit(&names));
    EXPECT_EQ(names.size(), 2u);
    EXPECT_TRUE(std::filesystem::is_directory(part_name(base, 3)));
    EXPECT_EQ(testutil::read(part_name(base, 4)), "alt");
}

TEST(SplitParts, Recognition) {
    TempDir d;
    testutil::write(d / "x.001", "1");
    testutil::write(d / "x.002", "2");
    testutil::write(d / "x.004", "4");  // after a gap: not part of the set
    testutil::write(d / "y.12", "");
    testutil::write(d / "y.a01", "");
    std::vector<std::string> parts;
    std::string base;
    // A two-digit suffix, a letter in the suffix, a file that is not there and a name with nothing
    // before the suffix are all refused.
    EXPECT_FALSE(split_parts(d / "y.12", &parts, &base));
    EXPECT_FALSE(split_parts(d / "y.a01", &parts, &base));
    EXPECT_FALSE(split_parts(d / "z.001", &parts, &base));
    EXPECT_FALSE(split_parts(".001", &parts, &base));
    // Failed calls leave the output list untouched.
    EXPECT_TRUE(parts.empty());
    // A volume beyond a gap still names its set, but the set ends before the gap, at .002.
    ASSERT_TRUE(split_parts(d / "x.004", &parts, &base));
    EXPECT_EQ(parts, (std::vector<std::string>{d / "x.001", d / "x.002"}));
    EXPECT_EQ(base, d / "x");
    EXPECT_EQ(part_name("b", 7), "b.007");
    // Numbers are padded to three digits; larger numbers keep all their digits.
    EXPECT_EQ(part_name("b", 1000), "b.1000");
}
