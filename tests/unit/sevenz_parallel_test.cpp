// LZMA2 streams of 7z archives decoded on several workers: the stream cut at
// dictionary resets, decoded ahead of the reader and handed out in order;
// damage found wherever it is; whole archives from our writer and from 7z
// read through it.
#include <gtest/gtest.h>

#include <lzma.h>

#include <filesystem>
#include <random>

#include "packer/listing.h"
#include "packer/pack.h"
#include "packer/sevenz/lzma2_chunks.h"
#include "packer/sevenz/parallel_read.h"
#include "packer/sevenz/view.h"
#include "packer/unpack.h"
#include "packer/io/volumes.h"
#include "test_util.h"
#include "packer/common/pool.h"

namespace fs = std::filesystem;
using packer::sevenz::Decoder;
using testutil::q;
using testutil::sh;
using testutil::TempDir;

namespace {

constexpr std::uint64_t kMiB = 1 << 20;

// Text with bursts of noise: some chunks compress, some are stored.
std::string data(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s = testutil::sample(n, seed);
    for (std::size_t at = rng() % 200000; at + 70000 < n; at += 1500000 + rng() % 500000)
        for (std::size_t i = 0; i < 70000; ++i) s[at + i] = static_cast<char>(rng());
    return s;
}

// One raw LZMA2 stream per block, joined as the 7z writer does: every block
// starts with a dictionary reset, only the last keeps its end marker.
std::string lzma2_stream(const std::vector<std::string>& blocks) {
    std::string out;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        lzma_options_lzma opt{};
        lzma_lzma_preset(&opt, 0);
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
        std::string packed(blocks[b].size() + blocks[b].size() / 16 + 4096, '\0');
        std::size_t pos = 0;
        EXPECT_EQ(lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const std::uint8_t*>(blocks[b].data()),
                                         blocks[b].size(), reinterpret_cast<std::uint8_t*>(packed.data()), &pos,
                                         packed.size()),
                  LZMA_OK);
        packed.resize(pos);
        if (b + 1 < blocks.size()) packed.pop_back();
        out += packed;
    }
    return out;
}

// Preset 0 has a 256 KiB dictionary: property byte 13.
constexpr unsigned char kProps = 13;

// A stream written after a few bytes of something else, opened for reading.
struct StreamFile {
    StreamFile(const TempDir& d, const std::string& stream) {
        testutil::write(d / "s.bin", std::string(77, 'x') + stream);
        std::string error;
        EXPECT_TRUE(volumes.open({d / "s.bin"}, &error)) << error;
    }
    packer::sevenz::Stream stream(std::uint64_t packed, std::uint64_t unpacked) const {
        return {77, packed, unpacked, kProps};
    }
    packer::VolumeSet volumes;
};

// Reads [from, to) in steps of `step`; what came, and the error if reading failed.
std::string read_range(Decoder& d, std::uint64_t from, std::uint64_t to, std::size_t step, std::string* error) {
    std::string got;
    while (from < to) {
        const unsigned char* p = nullptr;
        const long long n = d.read(from, static_cast<std::size_t>(std::min<std::uint64_t>(step, to - from)), &p, error);
        if (n <= 0) {
            if (n == 0) *error = "ended early";
            break;
        }
        got.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
        from += static_cast<std::uint64_t>(n);
    }
    return got;
}

std::vector<std::string> blocks_of(const std::vector<std::size_t>& sizes, unsigned seed) {
    std::vector<std::string> blocks;
    for (std::size_t n : sizes) blocks.push_back(data(n, seed++));
    return blocks;
}

std::string joined(const std::vector<std::string>& blocks) {
    std::string all;
    for (const auto& b : blocks) all += b;
    return all;
}

TEST(SevenzParallel, DecodesEveryPieceInOrder) {
    pcompress::OrderedPool pool(2);
    const struct {
        const char* name;
        std::vector<std::size_t> sizes;
        std::uint64_t min_piece;
        bool end_marker;
        std::size_t pieces;
    } cases[] = {
        // One block longer than a window (4 MiB), one of a single byte.
        {"blocks", {kMiB, 5 * kMiB + 17, 1, 300000, 600000}, 0, true, 5},
        {"blocks joined up to 4 MiB", {kMiB, 5 * kMiB + 17, 1, 300000, 600000}, 4 * kMiB, true, 2},
        {"one block", {6 * kMiB}, 0, true, 1},
        {"no end marker", {kMiB, kMiB, 5}, 0, false, 3},
    };
    std::map<std::vector<std::size_t>, std::vector<std::string>> made;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        if (!made.count(c.sizes)) made[c.sizes] = blocks_of(c.sizes, 1);
        const auto& blocks = made[c.sizes];
        const std::string want = joined(blocks);
        std::string stream = lzma2_stream(blocks);
        if (!c.end_marker) stream.pop_back();
        StreamFile f(d, stream);
        for (std::size_t step : {std::size_t{1} << 20, std::size_t{777777}}) {
            Decoder dec(f.volumes, f.stream(stream.size(), want.size()), pool, c.min_piece);
            std::string error;
            const std::string got = read_range(dec, 0, want.size(), step, &error);
            EXPECT_EQ(error, "");
            EXPECT_TRUE(got == want) << got.size() << " of " << want.size();
            EXPECT_EQ(dec.pieces(), c.pieces);
            const unsigned char* p = nullptr;
            EXPECT_EQ(dec.read(want.size(), 10, &p, &error), 0);
        }
    }
}

// The library reads forward, but may seek: back means starting over from
// the piece holding the position, ahead means skipping what lies between.
TEST(SevenzParallel, ReadsBackAndSkipsAhead) {
    TempDir d;
    pcompress::OrderedPool pool(2);
    const auto blocks = blocks_of({2 * kMiB, 3 * kMiB, 2 * kMiB, 5 * kMiB}, 5);  // cuts at 2, 5 and 7 MiB
    const std::string want = joined(blocks);
    const std::string stream = lzma2_stream(blocks);
    StreamFile f(d, stream);
    Decoder dec(f.volumes, f.stream(stream.size(), want.size()), pool, 0);
    const std::uint64_t hops[][2] = {{0, 1000},
                                     {6 * kMiB, 6 * kMiB + 300000},   // ahead, into the third piece
                                     {100, 5000},                     // back into the first
                                     {11 * kMiB, 11 * kMiB + 4},      // last piece
                                     {2 * kMiB - 3, 2 * kMiB + 3},    // across a cut
                                     {2 * kMiB + 10, 12 * kMiB}};     // on to the end
    for (const auto& h : hops) {
        SCOPED_TRACE(h[0]);
        std::string error;
        const std::string got = read_range(dec, h[0], h[1], 65536, &error);
        EXPECT_EQ(error, "");
        EXPECT_TRUE(got == want.substr(h[0], h[1] - h[0]));
    }
    // Past the end, and back again.
    std::string error;
    const unsigned char* p = nullptr;
    EXPECT_EQ(dec.read(want.size(), 100, &p, &error), 0);
    EXPECT_TRUE(read_range(dec, 3, 1000, 100, &error) == want.substr(3, 997)) << error;
}

// Damage anywhere stops reading at or before the damaged piece, with what
// came before intact, and the error stays for good.
TEST(SevenzParallel, DamageIsFoundWhereItIs) {
    pcompress::OrderedPool pool(2);
    const auto blocks = blocks_of({2 * kMiB, 2 * kMiB, 3 * kMiB, 2 * kMiB}, 9);
    const std::string want = joined(blocks);
    const std::string clean = lzma2_stream(blocks);
    // Where the third block starts in the packed stream.
    const std::size_t third = lzma2_stream({blocks[0], blocks[1], ""}).size() - 1;
    ASSERT_GE(static_cast<unsigned char>(clean[third]), 0xE0) << "a dictionary reset with properties";
    const struct {
        const char* name;
        std::string stream;
        std::int64_t unpacked_off;  // added to the true unpacked size
    } cases[] = {
        {"byte flipped in the third block", [&] {
             std::string s = clean;
             s[third + 5000] = static_cast<char>(s[third + 5000] ^ 0x10);
             return s;
         }(), 0},
        {"invalid chunk header in the third block", [&] {
             std::string s = clean;
             s[third] = 0x03;
             return s;
         }(), 0},
        {"cut off in the third block", clean.substr(0, third + 9000), 0},
        {"end marker early", clean.substr(0, third) + std::string(1, '\0'), 0},
        {"more data than declared", clean, -1},
        {"less data than declared", clean, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        StreamFile f(d, c.stream);
        const std::uint64_t unpacked = want.size() + c.unpacked_off;
        Decoder dec(f.volumes, f.stream(c.stream.size(), unpacked), pool, 0);
        std::string error;
        const std::string got = read_range(dec, 0, unpacked, kMiB, &error);
        EXPECT_NE(error, "");
        EXPECT_LT(got.size(), unpacked);
        EXPECT_TRUE(got == want.substr(0, got.size())) << "wrong data before the error";
        if (c.unpacked_off == 0) {
            EXPECT_LE(got.size(), 4 * kMiB) << "data of the damaged block handed out";
        }
        for (std::uint64_t at : {std::uint64_t{got.size()}, std::uint64_t{0}}) {
            std::string again;
            const unsigned char* p = nullptr;
            EXPECT_EQ(dec.read(at, kMiB, &p, &again), -1);
            EXPECT_EQ(again, error);
        }
    }
}

// ---- Whole archives --------------------------------------------------------

// What the view makes of `archive`: how many LZMA2 streams we decode (-1
// when the library reads the file itself).
int decoded_streams(const std::string& archive) {
    packer::VolumeSet v;
    std::string error, key;
    if (!v.open({archive}, &error)) return -2;
    std::unique_ptr<packer::sevenz::View> view;
    switch (packer::sevenz::open(v, "", &view, &key, &error)) {
        case packer::sevenz::Outcome::Ready: return static_cast<int>(view->decoded_streams());
        case packer::sevenz::Outcome::Untouched: return -1;
        default: return -3;
    }
}

// Where the dictionary resets of the LZMA2 stream at the start of the
// packed data lie (relative to that start).
std::vector<std::uint64_t> resets(const std::string& archive) {
    packer::VolumeSet v;
    std::string error;
    EXPECT_TRUE(v.open({archive}, &error));
    packer::sevenz::Walker walk(v, 32, v.size() - 32, ~0ull);
    std::vector<std::uint64_t> at;
    packer::sevenz::Piece p;
    while (walk.next(0, &p, &error) > 0) at.push_back(p.in_at);
    return at;
}

class SevenzDecoded : public ::testing::Test {
protected:
    // Empty files and folders beside a file of several blocks.
    void SetUp() override {
        src = d / "src";
        fs::create_directories(src + "/Ordner/leer");
        testutil::write(src + "/Ordner/leer.txt", "");
        testutil::write(src + "/Ordner/gross.bin", data(9 * kMiB, 21));
        for (int i = 0; i < 5; ++i) testutil::write(src + "/Ordner/klein" + std::to_string(i), data(3000 + i, 30 + i));
        testutil::write(src + "/zweites.txt", data(3 * kMiB, 40));
    }

    std::string ours() {
        const std::string out = d / "ours.7z";
        packer::PackOptions o;
        o.format = packer::Format::SevenZ;
        o.strength = 0;
        o.threads = 2;
        const packer::Result r = packer::pack({src + "/Ordner", src + "/zweites.txt"}, out, o, nullptr);
        EXPECT_TRUE(r.ok) << r.error << " " << r.detail;
        return out;
    }

    TempDir d;
    std::string src;
};

// Bytes and files in the tree of SetUp.
constexpr std::uint64_t kTreeBytes = 12 * kMiB + 3000 + 3001 + 3002 + 3003 + 3004;
constexpr int kTreeFiles = 8;

TEST_F(SevenzDecoded, OurArchiveOfSeveralBlocks) {
    const std::string archive = ours();
    EXPECT_GE(resets(archive).size(), 3u) << "the writer's blocks";
    EXPECT_EQ(decoded_streams(archive), 1);
    const std::string target = d / "out";
    const packer::Result r = packer::unpack(archive, target, "", nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.error << " " << r.detail;
    EXPECT_EQ(testutil::snapshot(target + "/Ordner"), testutil::snapshot(src + "/Ordner"));
    EXPECT_EQ(testutil::read(target + "/zweites.txt"), testutil::read(src + "/zweites.txt"));
    const packer::Listing l = packer::list(archive, nullptr, 100);
    EXPECT_TRUE(l.ok) << l.error;
    EXPECT_EQ(l.files, kTreeFiles);
    EXPECT_FALSE(l.encrypted) << "seen through the view, but not encrypted";
    std::string message;
    EXPECT_TRUE(packer::verify(archive, "", kTreeBytes, kTreeFiles, &message, nullptr)) << message;
}

TEST_F(SevenzDecoded, ArchivesFrom7z) {
    if (sh("command -v 7z") != 0) GTEST_SKIP() << "7z missing";
    const struct {
        const char* name;
        const char* options;
        bool programs;
    } cases[] = {
        {"header left plain", "-mx=1 -mmt=2 -mhc=off", false},
        {"one block", "-mx=1 -mmt=1", false},
        // Executables get the x86 filter after LZMA2, in a folder of their own.
        {"blocks of 1 MiB, programs", "-mx=1 -mmt=2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.programs) {
            fs::copy_file("/proc/self/exe", src + "/Ordner/programm");
            fs::copy_file("/bin/ls", src + "/Ordner/ls");
        }
        const std::string archive = d / (std::string(c.name) + ".7z");
        ASSERT_EQ(sh("cd " + q(src) + " && 7z a -bd " + c.options + " " + q(archive) + " Ordner zweites.txt"), 0);
        if (c.programs) {
            EXPECT_EQ(sh("7z l -slt " + q(archive) + " | grep -q 'BCJ'"), 0) << "expected the x86 filter";
        }
        EXPECT_EQ(decoded_streams(archive), c.programs ? 2 : 1);
        const std::string target = d / "out";
        fs::remove_all(target);
        const packer::Result r = packer::unpack(archive, target, "", nullptr, nullptr);
        ASSERT_TRUE(r.ok) << r.error << " " << r.detail;
        EXPECT_EQ(testutil::differences(testutil::snapshot(src), testutil::snapshot(target)),
                  std::vector<std::string>());
    }
}

// 7-Zip's x86 filter over data thick with branch opcodes. We decode the
// LZMA2 stream and undo the filter ourselves: the library's own converter,
// which it would apply to data presented as stored, leaves an instruction
// unconverted when it ends a piece of its input. Where the pieces end is
// the library's business; these two contents each had an instruction there.
TEST_F(SevenzDecoded, X86FilterOverDenseOpcodesFrom7z) {
    if (sh("command -v 7z") != 0) GTEST_SKIP() << "7z missing";
    for (const unsigned seed : {7u, 9u}) {
        SCOPED_TRACE(seed);
        const std::string soup = d / ("suppe" + std::to_string(seed));
        fs::create_directories(soup);
        testutil::write(soup + "/suppe", testutil::opcode_soup(5 * kMiB, seed));
        const std::string archive = soup + ".7z";
        ASSERT_EQ(sh("cd " + q(soup) + " && 7z a -bd -mx=1 -mmt=2 -mf=BCJ " + q(archive) + " suppe"), 0);
        ASSERT_EQ(sh("7z l -slt " + q(archive) + " | grep -q '^Method = BCJ'"), 0) << "expected the x86 filter";
        EXPECT_EQ(decoded_streams(archive), 1);
        const std::string target = soup + "-aus";
        const packer::Result r = packer::unpack(archive, target, "", nullptr, nullptr);
        ASSERT_TRUE(r.ok) << r.error << " " << r.detail;
        EXPECT_EQ(testutil::read(target + "/suppe"), testutil::read(soup + "/suppe"));
    }
}

TEST_F(SevenzDecoded, DamageIsReportedAndNothingLands) {
    const std::string archive = ours();
    const std::string clean = testutil::read(archive);
    const auto at = resets(archive);
    ASSERT_GE(at.size(), 3u);
    const std::size_t later = 32 + static_cast<std::size_t>(at[2]);
    const struct {
        const char* name;
        std::string bytes;
        const char* detail;
    } cases[] = {
        {"chunk header of a later block", [&] {
             std::string s = clean;
             s[later] = 0x03;
             return s;
         }(), "LZMA2"},
        {"data byte of a later block", [&] {
             std::string s = clean;
             s[later + 3000] = static_cast<char>(s[later + 3000] ^ 0x01);
             return s;
         }(), ""},
        {"cut off", clean.substr(0, clean.size() / 2), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bad = d / "bad.7z";
        testutil::write(bad, c.bytes);
        const std::string target = d / "out";
        const packer::Result r = packer::unpack(bad, target, "", nullptr, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "err.damaged") << r.detail;
        EXPECT_NE(r.detail.find(c.detail), std::string::npos) << r.detail;
        EXPECT_FALSE(testutil::exists(target));
        EXPECT_FALSE(testutil::exists(target + ".part"));
        std::string message;
        EXPECT_FALSE(packer::verify(bad, "", kTreeBytes, kTreeFiles, &message, nullptr));
    }
}

// Damage of every kind in the decoded stream and its header: never a
// success with other content, never a hang.
TEST_F(SevenzDecoded, DamagedCopiesNeverUnpackToOtherContent) {
    fs::remove_all(src + "/zweites.txt");
    fs::resize_file(src + "/Ordner/gross.bin", 5 * kMiB);  // two blocks: little to decode per copy
    const std::string archive = d / "klein.7z";
    packer::PackOptions o;
    o.format = packer::Format::SevenZ;
    o.strength = 0;
    ASSERT_TRUE(packer::pack({src + "/Ordner"}, archive, o, nullptr).ok);
    ASSERT_EQ(decoded_streams(archive), 1);
    const std::string clean = testutil::read(archive);
    std::mt19937 rng(11);
    int failed = 0;
    for (int i = 0; i < 16; ++i) {
        const std::string bad = d / "bad.7z";
        testutil::write(bad, testutil::mutate(clean, rng));
        const std::string target = d / ("out" + std::to_string(i));
        const packer::Result r = packer::unpack(bad, target, "", nullptr, nullptr);
        if (!r.ok) {
            ++failed;
            EXPECT_FALSE(testutil::exists(target));
            continue;
        }
        EXPECT_EQ(testutil::snapshot(target + "/Ordner"), testutil::snapshot(src + "/Ordner")) << i;
        fs::remove_all(target);
    }
    EXPECT_GT(failed, 8);
}

}  // namespace
