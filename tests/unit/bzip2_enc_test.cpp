// The bzip2 encoder against libbz2's decoder and, where installed, the
// command-line tools; the rotation sort against a plain sort of rotations.
#include <gtest/gtest.h>

#include <bzlib.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "memory_sink.h"
#include "packer/bzip2/marks.h"
#include "test_util.h"
#include "packer/bzip2/bwt.h"
#include "packer/bzip2/encode.h"
#include "packer/tar/pstream.h"
#include "packer/io/sink.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Compresses with compress_stream at the given level; a failure is recorded as a test failure, and
// whatever out holds is still returned.
Bytes encode(const std::string& data, int level) {
    Bytes out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    EXPECT_TRUE(packer::bzip2::compress_stream(bytes, data.size(), level, &out));
    return out;
}

// libbz2's one-shot decoder: exactly one stream, every CRC checked.
bool decode(const Bytes& bz, std::size_t expect, std::string* out) {
    // The buffer is one byte larger than expected, so a stream that decodes to more than expected
    // bytes either does not fit, and libbz2 reports an error, or fills the extra byte and fails
    // the later comparison.
    out->assign(expect + 1, '\0');
    unsigned int len = static_cast<unsigned int>(out->size());
    const int rc = BZ2_bzBuffToBuffDecompress(out->data(), &len,
                                              const_cast<char*>(reinterpret_cast<const char*>(bz.data())),
                                              static_cast<unsigned int>(bz.size()), 0, 0);
    // libbz2 sets len to the number of bytes it actually wrote, so out ends up exactly as long as
    // the decoded data.
    out->resize(len);
    return rc == BZ_OK;
}

// Block headers in the stream (a signature may also occur by chance).
int count_blocks(const Bytes& bz) {
    // find_marks collects both block and end signatures from bit 0, and only the non-end marks are
    // counted. A signature can also occur by chance, so the count is only used as a lower bound
    // (>=).
    std::deque<packer::bzip2::Mark> marks;
    packer::bzip2::find_marks(bz.data(), bz.size(), 0, 0, marks);
    return static_cast<int>(std::count_if(marks.begin(), marks.end(), [](const auto& m) { return !m.end; }));
}

// Whole units are appended until the string reaches at least n, then it is cut to n, so the last
// unit may be partial; reserving n + unit.size() covers the overshoot. unit must not be empty when
// n > 0, because the loop only ends through growth.
std::string repeat(const std::string& unit, std::size_t n) {
    std::string s;
    s.reserve(n + unit.size());
    while (s.size() < n) s += unit;
    s.resize(n);
    return s;
}

// Runs of the given lengths, each of a byte other than the one before.
std::string runs(const std::vector<std::size_t>& lengths, std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s;
    char last = 0;
    // Run lengths cycle through the list. Each run's byte is drawn from 'a' to 'e', and drawn
    // again until it differs from the previous run's byte, so neighbouring runs never merge into a
    // longer one; the first run accepts any letter because last starts at 0.
    for (std::size_t k = 0; s.size() < n; ++k) {
        char c;
        do c = static_cast<char>(rng() % 5 + 'a'); while (c == last);
        s.append(lengths[k % lengths.size()], c);
        last = c;
    }
    s.resize(n);
    return s;
}

// A tar-like mix: short headers and text, files padded with zeros.
std::string tar_like(std::size_t n) {
    std::string s;
    unsigned k = 0;
    while (s.size() < n) {
        s += testutil::sample(300 + 97 * (k % 13), k);
        // Pads up to the next multiple of 512, a full 512 bytes if already aligned, plus 512 * (k
        // % 19) more zeros. For k = 0, 300 bytes of text get 212 zeros.
        s.append(512 - s.size() % 512 + 512 * (k % 19), '\0');
        ++k;
    }
    s.resize(n);
    return s;
}

TEST(Bzip2Encoder, RoundTripsThroughLibbz2) {
    struct Case {
        std::string name;
        std::function<std::string()> make;
        int level;
        int min_blocks;
    };
    // Lengths close to where the first run-length stage switches to four bytes plus a count, close
    // to the longest run one count can cover, and above it, so that runs split in every way.
    const std::vector<std::size_t> boundary_runs = {3, 4, 5, 255, 256, 257, 258, 259, 260, 510, 511, 1, 2, 1000, 254};
    // min_blocks is the least number of block signatures expected. For example, "runs of exactly
    // 4" at level 1 grows by a quarter, since each run gains a count byte: 99000 bytes become
    // about 123750, which is more than one 100000-byte block, so two blocks are needed.
    std::vector<Case> cases = {
        {"empty", [] { return std::string(); }, 9, 0},
        {"one byte", [] { return std::string("x"); }, 1, 1},
        {"one byte value 900k", [] { return std::string(900000, 'x'); }, 9, 1},
        {"zeros at chunk size", [] { return std::string(899000, '\0'); }, 9, 1},
        {"runs around the limits", [&] { return runs(boundary_runs, 899000, 1); }, 9, 1},
        {"runs of exactly 4 overflow one block", [] { return runs({4}, 99000, 2); }, 1, 2},
        {"runs of exactly 4 at level 9", [] { return runs({4}, 899000, 3); }, 9, 2},
        {"abab", [] { return repeat("ab", 900000); }, 9, 1},
        {"abc cut mid-period", [] { return repeat("abc", 100001); }, 2, 1},
        {"aab period", [] { return repeat("aab", 300000); }, 3, 1},
        {"long period", [] { return repeat(testutil::noise(1000, 4), 500000); }, 5, 1},
        {"random 900k", [] { return testutil::noise(900000, 5); }, 9, 1},
        {"random spills into a second block", [] { return testutil::noise(150000, 6); }, 1, 2},
        {"tar-like", [] { return tar_like(599000); }, 6, 1},
    };
    // A block's end falling inside, before and after short runs.
    for (int shift = 0; shift < 5; ++shift)
        cases.push_back({"4,3 runs shifted by " + std::to_string(shift),
                         [shift] { return std::string(static_cast<std::size_t>(shift), 'z') + runs({4, 3}, 99000, 7); },
                         1, 2});
    // For each level, text just under level * 100000 bytes (899000 at level 9) that fits in one
    // block of that level.
    for (int level = 1; level <= 9; ++level)
        cases.push_back({"text at chunk size, level " + std::to_string(level),
                         [level] { return testutil::sample(static_cast<std::size_t>(level) * 100000 - 1000, level); },
                         level, 1});

    // For every case: the header is "BZh" followed by the level digit, libbz2 gives back exactly
    // the input, and at least min_blocks block signatures are present.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = c.make();
        const Bytes bz = encode(data, c.level);
        ASSERT_GE(bz.size(), 4u);
        EXPECT_EQ(std::string(bz.begin(), bz.begin() + 4), "BZh" + std::to_string(c.level));
        std::string back;
        ASSERT_TRUE(decode(bz, data.size(), &back));
        EXPECT_TRUE(back == data);
        EXPECT_GE(count_blocks(bz), c.min_blocks);
    }
}

// Levels outside 1 to 9 are refused, and out is emptied even though it held bytes beforehand.
TEST(Bzip2Encoder, RefusesBadBlockSizes) {
    Bytes out = {1, 2, 3};
    for (int level : {0, 10}) {
        EXPECT_FALSE(packer::bzip2::compress_stream(reinterpret_cast<const unsigned char*>("abc"), 3, level, &out));
        EXPECT_TRUE(out.empty());
    }
}

// Every rotation of small texts over tiny alphabets, periodic or not: the
// last column equals that of a plain rotation sort, and the rank given for
// the block is a rotation equal to it.
TEST(Bzip2Encoder, RotationSortMatchesPlainSort) {
    // The fixed seed makes the 3000 rounds repeatable; the alphabet size cycles through 1, 2 and
    // 3, odd rounds build a periodic text, and even rounds a random one of 1 to 64 bytes.
    std::mt19937 rng(42);
    packer::bzip2::BwtScratch scratch;
    for (int round = 0; round < 3000; ++round) {
        const int alphabet = 1 + round % 3;
        std::string text;
        if (round % 2) {
            // u^k with a random u
            std::string unit(1 + rng() % 6, 'a');
            for (char& c : unit) c = static_cast<char>('a' + rng() % alphabet);
            text = repeat(unit, unit.size() * (1 + rng() % 8));
        } else {
            text.resize(1 + rng() % 64);
            for (char& c : text) c = static_cast<char>('a' + rng() % alphabet);
        }
        const int n = static_cast<int>(text.size());
        // Rotation i is doubled.substr(i, n); stable_sort keeps equal rotations of periodic texts
        // in order of their start.
        const std::string doubled = text + text;
        std::vector<int> order(static_cast<std::size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return doubled.compare(static_cast<std::size_t>(a), static_cast<std::size_t>(n), doubled,
                                   static_cast<std::size_t>(b), static_cast<std::size_t>(n)) < 0;
        });
        // The last column holds the byte before each rotation's start. For "ab", the sorted
        // rotations "ab" (0) and "ba" (1) give "ba".
        std::string want(static_cast<std::size_t>(n), '\0');
        for (int k = 0; k < n; ++k)
            want[static_cast<std::size_t>(k)] = doubled[static_cast<std::size_t>(order[k] + n - 1)];

        std::vector<unsigned char> block(text.begin(), text.end()), last(static_cast<std::size_t>(n));
        std::uint32_t orig = 0;
        ASSERT_TRUE(packer::bzip2::rotation_sort(block.data(), n, last.data(), &orig, &scratch));
        ASSERT_EQ(std::string(last.begin(), last.end()), want) << text;
        // orig need not be where rotation 0 landed, since equal rotations of a periodic text can
        // be swapped; it only has to name a row equal to the text.
        ASSERT_LT(orig, static_cast<std::uint32_t>(n));
        EXPECT_EQ(doubled.substr(static_cast<std::size_t>(order[orig]), static_cast<std::size_t>(n)), text) << text;
    }
}


// The stream writer's output (several chunks, so several streams) as the
// independent tools read it; each tool that is missing is skipped.
TEST(Bzip2Encoder, IndependentToolsAcceptStreamOutput) {
    // About 1.6 million bytes of tar-like data, noise, zeros and runs, so that the writer produces
    // several chunks.
    const std::string data = tar_like(700000) + testutil::noise(200000, 8) + std::string(300000, '\0') +
                             runs({4, 255, 3, 256}, 400000, 9);
    testutil::MemorySink sink;
    auto stream = pcompress::open(pcompress::Kind::Bzip2, &sink, 1, 2);
    ASSERT_TRUE(stream);
    ASSERT_TRUE(stream->write(data.data(), data.size()));
    ASSERT_TRUE(stream->close());

    testutil::TempDir dir;
    // The original is written next to the compressed file so that the output of bzip2 -dc can be
    // compared with cmp.
    testutil::write(dir / "x.bz2", sink.bytes);
    testutil::write(dir / "x", data);
    int ran = 0;
    // The tool name is the text before the first space; if "command -v" fails, that tool is not
    // installed and its check is skipped.
    for (const char* check : {"bzip2 -t", "lbzip2 -t", "7z t"}) {
        const std::string tool = std::string(check).substr(0, std::string(check).find(' '));
        if (testutil::sh("command -v " + tool) != 0) continue;
        ++ran;
        EXPECT_EQ(testutil::sh(std::string(check) + " " + testutil::q(dir / "x.bz2")), 0) << check;
    }
    if (testutil::sh("command -v bzip2") == 0) {
        EXPECT_EQ(testutil::sh("bzip2 -dc " + testutil::q(dir / "x.bz2") + " | cmp - " + testutil::q(dir / "x")), 0);
    }
    // The skip comes after the checks, so the test is marked skipped only when none of the tools
    // ran.
    if (ran == 0) GTEST_SKIP() << "no bzip2 tool installed";
}

}  // namespace
