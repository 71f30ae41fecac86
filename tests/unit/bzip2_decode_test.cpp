// The bzip2 decoder that decodes blocks side by side: streams as libbz2
// writes them, signatures that occur inside a block by chance, and damage in
// any block, including blocks that are each fine but out of order.
#include <bzlib.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "packer/bzip2/block_decode.h"
#include "packer/bzip2/marks.h"
#include "packer/tar/decode.h"
#include "packer/io/volumes.h"
#include "test_util.h"

using testutil::TempDir;

namespace {

std::string compress(const std::string& data, int level) {
    unsigned int size = static_cast<unsigned int>(data.size() + data.size() / 100 + 600);
    std::string out(size, '\0');
    const int rc = BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.data()),
                                            static_cast<unsigned int>(data.size()), level, 0, 30);
    EXPECT_EQ(rc, BZ_OK);
    out.resize(size);
    return out;
}

struct Decoded {
    bool ok = false;
    std::string data;     // what came out, up to the failure
    std::string message;  // the failure
};

// Everything the decoder gives for `stream`, read `cap` bytes at a time.
Decoded decode(const std::string& stream, std::size_t cap = 1 << 20) {
    TempDir d;
    testutil::write(d / "a.bz2", stream);
    packer::VolumeSet volumes;
    std::string error;
    EXPECT_TRUE(volumes.open({d / "a.bz2"}, &error)) << error;
    packer::tar::Source source(volumes);
    auto decoder = packer::tar::make_bzip2_decoder(source, &error);
    Decoded out;
    if (!decoder) {
        out.message = error;
        return out;
    }
    std::vector<unsigned char> buf(cap);
    for (;;) {
        const long long n = decoder->read(buf.data(), buf.size());
        if (n < 0) {
            out.message = decoder->message();
            return out;
        }
        if (n == 0) break;
        out.data.append(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n));
    }
    out.ok = true;
    return out;
}

std::deque<packer::bzip2::Mark> marks_of(const std::string& s) {
    std::deque<packer::bzip2::Mark> marks;
    packer::bzip2::find_marks(reinterpret_cast<const unsigned char*>(s.data()), s.size(), 0, 0, marks);
    return marks;
}

// Bit ranges of `s` joined and padded to a byte.
std::string join_bits(const std::string& s, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) {
    std::string out;
    unsigned acc = 0;
    int fill = 0;
    auto put = [&](int bit) {
        acc = acc << 1 | static_cast<unsigned>(bit);
        if (++fill == 8) {
            out += static_cast<char>(acc);
            acc = 0;
            fill = 0;
        }
    };
    for (const auto& [from, to] : ranges)
        for (std::uint64_t b = from; b < to; ++b) put((static_cast<unsigned char>(s[b / 8]) >> (7 - b % 8)) & 1);
    while (fill != 0) put(0);
    return out;
}

// Random bytes from a set chosen so that the symbol map in every block's
// header (16 bits per range of 16 byte values in use) spells `signature`:
// the first three ranges hold exactly the bytes of its three 16-bit parts,
// the other ranges every byte.
std::string spelling(std::uint64_t signature, std::size_t n, unsigned seed) {
    std::vector<char> alphabet;
    for (int range = 0; range < 3; ++range) {
        const auto bits = static_cast<unsigned>(signature >> (32 - 16 * range)) & 0xFFFF;
        for (int j = 0; j < 16; ++j)
            if (bits & (0x8000u >> j)) alphabet.push_back(static_cast<char>(range * 16 + j));
    }
    for (int c = 48; c < 256; ++c) alphabet.push_back(static_cast<char>(c));
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
}

// Text, noise and runs: runs of exactly four (a count of zero follows), of
// the longest a count can say, and longer.
std::string mixed(std::size_t n, unsigned seed) {
    std::string s;
    std::mt19937 rng(seed);
    while (s.size() < n) {
        switch (rng() % 4) {
            case 0: s += testutil::sample(20000, rng()); break;
            case 1: s += testutil::noise(15000, rng()); break;
            case 2: s += std::string(4, 'x') + "y" + std::string(259, 'z') + "w" + std::string(600, '\0'); break;
            default: s += std::string(rng() % 3000, static_cast<char>(rng())); break;
        }
    }
    s.resize(n);
    return s;
}

}  // namespace

TEST(Bzip2Decode, StreamsReadBackWhole) {
    const std::string text = mixed(1000000, 1);
    const std::string zeros = std::string(200000, 'a') + std::string(12000000, '\0') + "Ende";
    const struct {
        const char* name;
        std::string data;
        std::string stream;
        std::size_t cap;
    } cases[] = {
        {"many blocks at level 1", text, compress(text, 1), 1 << 20},
        {"streams of several levels, one of them empty", text,
         compress(text.substr(0, 300000), 1) + compress("", 9) + compress(text.substr(300000, 650000), 9) +
             compress(text.substr(950000), 4),
         65536},
        {"one block", text.substr(0, 5000), compress(text.substr(0, 5000), 9), 1 << 20},
        {"an empty stream", "", compress("", 9), 1 << 20},
        {"zero bytes after the end", text, compress(text, 1) + std::string(5000, '\0'), 1 << 20},
        {"blocks that expand fifty-fold, read in odd pieces", zeros, compress(zeros, 1), 777},
        {"a block signature in every block's header", spelling(packer::bzip2::kBlockMagic, 500000, 2),
         compress(spelling(packer::bzip2::kBlockMagic, 500000, 2), 1), 1 << 20},
        {"an end signature in every block's header", spelling(packer::bzip2::kEndMagic, 500000, 3),
         compress(spelling(packer::bzip2::kEndMagic, 500000, 3), 1), 1 << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(c.stream, c.cap);
        ASSERT_TRUE(d.ok) << d.message;
        EXPECT_TRUE(d.data == c.data) << d.data.size() << " bytes instead of " << c.data.size();
    }
}

// The signatures spelled by the symbol maps are really there: the first
// block's piece is cut short by one and must be decoded again whole.
TEST(Bzip2Decode, SpelledSignaturesSitInsideTheFirstBlock) {
    for (const std::uint64_t magic : {packer::bzip2::kBlockMagic, packer::bzip2::kEndMagic}) {
        const auto marks = marks_of(compress(spelling(magic, 200000, 4), 1));
        ASSERT_GE(marks.size(), 2u);
        EXPECT_EQ(marks[0].bit, 32u);
        // Signature, CRC, randomised bit, original row, map of ranges.
        EXPECT_EQ(marks[1].bit, 32u + 48 + 32 + 1 + 24 + 16);
        EXPECT_EQ(marks[1].end, magic == packer::bzip2::kEndMagic);
    }
}

TEST(Bzip2Decode, DamageInAnyBlockIsFound) {
    const std::string text = mixed(1000000, 5);
    const std::string stream = compress(text, 1);
    const auto marks = marks_of(stream);
    std::vector<std::uint64_t> blocks;
    for (const auto& m : marks)
        if (!m.end) blocks.push_back(m.bit);
    ASSERT_GE(blocks.size(), 8u);
    const std::uint64_t end = marks.back().bit;
    ASSERT_TRUE(marks.back().end);

    std::string flipped = stream;
    const std::uint64_t bit = (blocks[6] + blocks[7]) / 2;
    flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (0x80 >> bit % 8));

    std::vector<std::pair<std::uint64_t, std::uint64_t>> swapped = {{0, 32}};
    std::vector<std::pair<std::uint64_t, std::uint64_t>> dropped = {{0, 32}};
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::size_t k = i == 3 ? 4 : i == 4 ? 3 : i;
        swapped.push_back({blocks[k], k + 1 < blocks.size() ? blocks[k + 1] : end});
        if (i != 5) dropped.push_back({blocks[i], i + 1 < blocks.size() ? blocks[i + 1] : end});
    }
    swapped.push_back({end, end + 80});
    dropped.push_back({end, end + 80});
    // The last bits of the last block missing: its piece ends too early and
    // it decodes again with the stream's end behind it.
    const std::string shortened = join_bits(stream, {{0, end - 9}, {end, end + 80}});

    std::string too_big = compress(text.substr(0, 800000), 9);
    too_big[3] = '1';

    const struct {
        const char* name;
        std::string stream;
        const char* message;
        bool in_order;  // every block handed out before the damage was the right one
    } cases[] = {
        {"a bit flipped in a later block", flipped, "bzip2: Pruefsumme oder Daten falsch", true},
        // Each block is fine; the stream's combined CRC tells.
        {"two blocks swapped", join_bits(stream, swapped), "bzip2: Pruefsumme oder Daten falsch", false},
        {"a block left out", join_bits(stream, dropped), "bzip2: Pruefsumme oder Daten falsch", false},
        {"a block's last bits missing", shortened, "bzip2: Pruefsumme oder Daten falsch", true},
        {"a block larger than the header allows", too_big, "bzip2: Pruefsumme oder Daten falsch", true},
        {"cut in the middle", stream.substr(0, stream.size() / 2), "bzip2: Datenstrom abgeschnitten", true},
        {"cut in the combined CRC", stream.substr(0, stream.size() - 1), "bzip2: Datenstrom abgeschnitten", true},
        {"garbage after the end", stream + std::string(100, '\0') + "Muell",
         "bzip2: fremde Daten nach dem Ende des Datenstroms", true},
        {"a second stream with a bad header", stream + "BZh0", "bzip2: kein bzip2-Datenstrom", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(c.stream);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.message, c.message);
        if (c.in_order) {
            EXPECT_TRUE(text.compare(0, d.data.size(), d.data) == 0);
        }
    }
}

// Cuts and flipped bits anywhere: always damage, named as such, never a
// hang or a crash.
// Left alone are the headers' levels (another one may fit as well) and the
// padding after each stream's end.
TEST(Bzip2Decode, EveryCutAndFlipFails) {
    const std::string first = compress(testutil::sample(250000, 6) + testutil::noise(100000, 7), 1);
    const std::string stream = first + compress(testutil::sample(150000, 8), 2);
    auto spared = [&](std::size_t at) {
        return at < 4 || at + 1 == first.size() || (at >= first.size() && at < first.size() + 4) ||
               at + 1 == stream.size();
    };
    std::mt19937 rng(9);
    for (int i = 0; i < 60; ++i) {
        std::size_t at = 0;
        do at = rng() % stream.size();
        while (spared(at));
        std::string broken = stream;
        const bool cut = i % 2 == 0;
        if (cut) broken.resize(at);
        else broken[at] = static_cast<char>(broken[at] ^ (1 << rng() % 8));
        SCOPED_TRACE(std::to_string(at) + (cut ? " cut" : " flipped"));
        const Decoded d = decode(broken);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.message, cut ? "bzip2: Datenstrom abgeschnitten" : "bzip2: Pruefsumme oder Daten falsch");
    }
}

// Hand-made one-block streams of the text before the run expansion: "a",
// and "aaaa" whose run ends the block without its count byte. libbz2,
// lbzip2 and bsdtar call the second corrupt, and so do we.
TEST(Bzip2Decode, RunWithoutItsCountAtTheBlockEndIsRefused) {
    struct Case {
        const char* hex;
        bool ok;
    };
    const Case kCases[] = {
        {"425a683131415926535919939b6b00000001002000200021184682ee48a70a120332736d60", true},
        {"425a6831314159265359881233a6000000010020002000211846e0bb9229c2848440919d30", false},
    };
    for (const Case& c : kCases) {
        std::string stream;
        for (const char* h = c.hex; h[0] && h[1]; h += 2) stream += static_cast<char>(std::stoi(std::string(h, 2), nullptr, 16));
        const Decoded d = decode(stream);
        EXPECT_EQ(d.ok, c.ok) << c.hex;
        if (c.ok) EXPECT_EQ(d.data, "a");
        else EXPECT_EQ(d.message, "bzip2: Pruefsumme oder Daten falsch");
    }
}

// The library's decoding of one block on its own (how randomised blocks of
// old files decode) gives what ours gives.
TEST(Bzip2Decode, LibraryDecodesACutOutBlockAlike) {
    const std::string data = testutil::sample(300000, 10);
    std::string stream = compress(data, 9);
    const auto marks = marks_of(stream);
    ASSERT_EQ(marks.size(), 2u);
    stream.append(packer::bzip2::kSlack, '\0');
    const auto* p = reinterpret_cast<const unsigned char*>(stream.data());
    packer::bzip2::Scratch scratch;
    const auto ours = packer::bzip2::decode_block(p, marks[0].bit, marks[1].bit, scratch);
    ASSERT_EQ(ours.outcome, packer::bzip2::Outcome::Ok);
    EXPECT_EQ(ours.end, marks[1].bit);
    const auto theirs = packer::bzip2::library_block(p, marks[0].bit, marks[1].bit);
    ASSERT_EQ(theirs.outcome, packer::bzip2::Outcome::Ok);
    EXPECT_EQ(theirs.crc, ours.crc);
    const std::string a(reinterpret_cast<const char*>(ours.bytes.data.get()), ours.bytes.size);
    const std::string b(reinterpret_cast<const char*>(theirs.bytes.data.get()), theirs.bytes.size);
    EXPECT_TRUE(a == data);
    EXPECT_TRUE(b == data);
    // Cut short, the block asks for more bits; it is not damage yet.
    EXPECT_EQ(packer::bzip2::decode_block(p, marks[0].bit, marks[1].bit - 9, scratch).outcome,
              packer::bzip2::Outcome::Short);
}

// A piece cut anywhere runs short and is read no further than the slack
// behind it: a page the process may not read follows the slack.
TEST(Bzip2Decode, CutPiecesStayInTheirSlack) {
    // Many selectors: cut before them, their zero bits run on for long.
    const std::string stream = compress(testutil::sample(600000, 12), 9);
    const auto marks = marks_of(stream);
    ASSERT_EQ(marks.size(), 2u);
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t room = (stream.size() + packer::bzip2::kSlack + page - 1) / page * page;
    void* area = mmap(nullptr, room + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(area) + room, page, PROT_NONE), 0);
    packer::bzip2::Scratch scratch;
    // Densely through the header, selectors and tables, then sparsely.
    for (std::uint64_t end = 33; end < marks[1].bit; end += end < 40000 ? 13 : marks[1].bit / 50) {
        const std::size_t bytes = static_cast<std::size_t>((end + 7) / 8);
        unsigned char* p = static_cast<unsigned char*>(area) + room - packer::bzip2::kSlack - bytes;
        std::memcpy(p, stream.data(), bytes);
        std::memset(p + bytes, 0, packer::bzip2::kSlack);
        EXPECT_EQ(packer::bzip2::decode_block(p, 32, end, scratch).outcome, packer::bzip2::Outcome::Short) << end;
    }
    munmap(area, room + page);
}

// A decoder given up half way stops its workers and goes.
TEST(Bzip2Decode, StopsHalfWay) {
    const std::string text = testutil::noise(5000000, 11);
    TempDir d;
    testutil::write(d / "a.bz2", compress(text, 1));
    packer::VolumeSet volumes;
    std::string error;
    ASSERT_TRUE(volumes.open({d / "a.bz2"}, &error)) << error;
    packer::tar::Source source(volumes);
    auto decoder = packer::tar::make_bzip2_decoder(source, &error);
    ASSERT_TRUE(decoder);
    std::vector<unsigned char> buf(100000);
    ASSERT_EQ(decoder->read(buf.data(), buf.size()), 100000);
    EXPECT_TRUE(text.compare(0, 100000, reinterpret_cast<const char*>(buf.data()), 100000) == 0);
    EXPECT_LT(source.consumed(), volumes.size());
    decoder.reset();
}
