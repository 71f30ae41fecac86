// The 7z writer's x86 branch converter against liblzma's: liblzma converts
// on the way into LZMA2, so compressing with both and decompressing only the
// LZMA2 layer shows liblzma's converted bytes.
#include <gtest/gtest.h>

#include <lzma.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "packer/sevenz/x86_read.h"
#include "test_util.h"
#include "packer/sevenz/bcj.h"
#include "packer/sevenz/order_write.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Drives one raw liblzma coder through a single LZMA_FINISH call into a buffer of out_size bytes.
// The buffer must be big enough, or lzma_code does not reach LZMA_STREAM_END and the expectation
// fails.
Bytes run(lzma_ret (*init)(lzma_stream*, const lzma_filter*), const lzma_filter* filters, const Bytes& in,
          std::size_t out_size) {
    lzma_stream s = LZMA_STREAM_INIT;
    EXPECT_EQ(init(&s, filters), LZMA_OK);
    Bytes out(out_size);
    s.next_in = in.data();
    s.avail_in = in.size();
    s.next_out = out.data();
    s.avail_out = out.size();
    EXPECT_EQ(lzma_code(&s, LZMA_FINISH), LZMA_STREAM_END);
    // avail_out counts the bytes still unused, so subtracting it leaves only what the coder wrote.
    out.resize(out.size() - s.avail_out);
    lzma_end(&s);
    return out;
}

// Raw streams carry no header, so the decoder must be given the same LZMA2 options the encoder
// used.
Bytes liblzma_converted(const Bytes& in) {
    lzma_options_lzma lz{};
    lzma_lzma_preset(&lz, 0);
    const lzma_filter both[3] = {{LZMA_FILTER_X86, nullptr}, {LZMA_FILTER_LZMA2, &lz}, {LZMA_VLI_UNKNOWN, nullptr}};
    const lzma_filter lzma2[2] = {{LZMA_FILTER_LZMA2, &lz}, {LZMA_VLI_UNKNOWN, nullptr}};
    // Room for data that does not compress: the input, an eighth more and 4096 bytes. For 300000
    // input bytes that is 341596.
    const Bytes packed = run(lzma_raw_encoder, both, in, in.size() + in.size() / 8 + 4096);
    // Decoding only the LZMA2 layer leaves the x86-converted bytes, and conversion keeps the
    // length, so in.size() is exactly enough.
    return run(lzma_raw_decoder, lzma2, packed, in.size());
}

// Ours, fed in pieces of the given sizes (cycled), each piece starting with
// what the one before left over; `decode` for the reader's direction.
Bytes ours_converted(const Bytes& in, const std::vector<std::size_t>& pieces, bool decode = false) {
    // One converter for the whole input, because it keeps its position between calls, so the
    // pieces must reach it in order.
    packer::sevenz::X86Converter conv;
    Bytes out, carry;
    std::size_t at = 0, k = 0;
    while (at < in.size()) {
        // k cycles through the sizes, and the last piece is cut to what remains. {1 << 30}
        // therefore gives any input here as one piece.
        const std::size_t n = std::min(pieces[k++ % pieces.size()], in.size() - at);
        Bytes piece = carry;
        piece.insert(piece.end(), in.begin() + static_cast<long>(at), in.begin() + static_cast<long>(at + n));
        at += n;
        // The return value counts the leading bytes that are final. The rest, such as an opcode
        // whose operand has not fully arrived, is carried and put in front of the next piece.
        const std::size_t done = decode ? conv.decode(piece.data(), piece.size()) : conv.encode(piece.data(), piece.size());
        out.insert(out.end(), piece.begin(), piece.begin() + static_cast<long>(done));
        carry.assign(piece.begin() + static_cast<long>(done), piece.end());
    }
    out.insert(out.end(), carry.begin(), carry.end());  // the end stays as it is
    return out;
}

Bytes opcode_soup(std::size_t n, unsigned seed) {
    const std::string s = testutil::opcode_soup(n, seed);
    return Bytes(s.begin(), s.end());
}

TEST(SevenzBcj, ConvertsLikeLiblzmaAndBackWhateverThePieces) {
    // The 7-, 4- and 0-byte inputs are shorter than a call opcode with its 4-byte operand.
    std::vector<Bytes> inputs = {opcode_soup(300000, 1), opcode_soup(7, 2), opcode_soup(4, 3), Bytes()};
    // Real machine code: this test program itself.
    const std::string self = testutil::read("/proc/self/exe");
    // At most 3 MiB (3 << 20) of the executable, to bound the run time.
    inputs.emplace_back(self.begin(), self.begin() + static_cast<long>(std::min<std::size_t>(self.size(), 3 << 20)));
    // The splits are: all at once, 5-byte pieces, small pieces mixed with 4096, and 65536 followed
    // by tiny pieces.
    const std::vector<std::vector<std::size_t>> splits = {{1 << 30}, {5}, {6, 1, 9, 4096}, {65536, 3, 7}};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Bytes want = liblzma_converted(inputs[i]);
        // Only long inputs must change; a short one may hold no branch to convert.
        if (inputs[i].size() > 1000) {
            ASSERT_NE(want, inputs[i]) << "nothing converted in input " << i;
        }
        for (const auto& split : splits) {
            ASSERT_EQ(ours_converted(inputs[i], split), want) << "input " << i << ", first piece " << split[0];
            // Decoding liblzma's output with the same piece boundaries must give back the input,
            // so decode inverts encode.
            ASSERT_EQ(ours_converted(want, split, true), inputs[i]) << "back, input " << i << ", " << split[0];
        }
    }
}

// The unpacker's undoing over a source that hands out odd pieces: reads
// of any size give the original, also after a skip ahead and a read back,
// and a failing source fails the read.
TEST(SevenzBcj, UndoOverASourceInPieces) {
    const Bytes plain = opcode_soup(200000, 9);
    const Bytes converted = liblzma_converted(plain);
    std::size_t calls = 0;
    bool broken = false;
    // The source returns 0 at the end and -1 with a message once broken. Otherwise it points data
    // into the converted bytes and returns a count.
    packer::sevenz::Undo undo(
        [&](std::uint64_t pos, std::size_t n, const unsigned char** data, std::string* error) -> long long {
            if (broken) {
                *error = "kaputt";
                return -1;
            }
            if (pos >= converted.size()) return 0;
            static const std::size_t kSizes[] = {1, 3, 4093, 7, 65536};
            *data = converted.data() + pos;
            // The count is the smallest of the request, the next size from kSizes and what is
            // left. Reads therefore end at odd places, including in the middle of instructions.
            return static_cast<long long>(std::min({n, kSizes[calls++ % 5], converted.size() - pos}));
        });
    // Loops because a read may return fewer bytes than asked; it stops on 0 or on an error.
    auto take = [&](std::uint64_t pos, std::size_t n) {
        Bytes got;
        std::string error;
        while (got.size() < n) {
            const unsigned char* p = nullptr;
            const long long r = undo.read(pos + got.size(), n - got.size(), &p, &error);
            EXPECT_GE(r, 0) << error;
            if (r <= 0) break;
            got.insert(got.end(), p, p + r);
        }
        return got;
    };
    auto want = [&](std::size_t pos, std::size_t n) {
        return Bytes(plain.begin() + static_cast<long>(pos), plain.begin() + static_cast<long>(pos + n));
    };
    EXPECT_EQ(take(0, 100000), want(0, 100000));
    // 150000 + 50000 is plain.size(), so this read ends exactly at the end of the data.
    EXPECT_EQ(take(150000, 50000), want(150000, 50000)) << "after skipping ahead, up to the very end";
    EXPECT_EQ(take(5, 1000), want(5, 1000)) << "read back";
    const unsigned char* p = nullptr;
    std::string error;
    EXPECT_EQ(undo.read(plain.size(), 10, &p, &error), 0);
    broken = true;
    // A failing source must surface as -1 and carry its message through.
    EXPECT_EQ(undo.read(199000, 10, &p, &error), -1);
    EXPECT_EQ(error, "kaputt");
}

TEST(SevenzBcj, ExecutablesByTheirFirstBytes) {
    // Builds a 64-byte ELF head: the magic with class 2 (64-bit), the data byte at offset 5 (1
    // little-endian, 2 big-endian) and e_machine little-endian at offsets 18–19.
    auto elf = [](unsigned machine, unsigned data = 1) {
        Bytes b(64, 0);
        const unsigned char magic[] = {0x7F, 'E', 'L', 'F', 2};
        std::memcpy(b.data(), magic, sizeof magic);
        b[5] = static_cast<unsigned char>(data);
        b[18] = static_cast<unsigned char>(machine);
        b[19] = static_cast<unsigned char>(machine >> 8);
        return b;
    };
    // Builds an MZ head whose offset at 60–61 points to "PE", with the machine two bytes after the
    // 4-byte signature. When at + 6 exceeds 1024, as for 0x2000, no signature is written.
    auto pe = [](std::size_t at, unsigned machine) {
        Bytes b(1024, 0);
        b[0] = 'M';
        b[1] = 'Z';
        b[60] = static_cast<unsigned char>(at);
        b[61] = static_cast<unsigned char>(at >> 8);
        if (at + 6 <= b.size()) {
            b[at] = 'P';
            b[at + 1] = 'E';
            b[at + 4] = static_cast<unsigned char>(machine);
            b[at + 5] = static_cast<unsigned char>(machine >> 8);
        }
        return b;
    };
    struct Case {
        const char* what;
        Bytes head;
        bool x86;
    };
    const Case kCases[] = {
        {"ELF x86-64", elf(62), true},
        {"ELF i386", elf(3), true},
        {"ELF AArch64", elf(183), false},
        {"ELF big-endian", elf(62, 2), false},
        {"PE AMD64", pe(0x80, 0x8664), true},
        {"PE i386", pe(0xF8, 0x14C), true},
        {"PE ARM64", pe(0x80, 0xAA64), false},
        {"MZ pointing past the head", pe(0x2000, 0x8664), false},
        {"text", Bytes(100, 'a'), false},
        {"too short", Bytes{0x7F, 'E', 'L', 'F'}, false},
    };
    for (const auto& c : kCases) EXPECT_EQ(packer::sevenz::is_x86_executable(c.head.data(), c.head.size()), c.x86) << c.what;
}

TEST(SevenzOrder, ExtensionOfTheLastNamePart) {
    const std::pair<const char*, const char*> kCases[] = {
        {"a/b.TXT", "txt"}, {"a.d/b", ""}, {"x/.bashrc", ""}, {"lib.so.6", "6"}, {"a/b.tar.gz", "gz"}, {"noext", ""},
    };
    // Judging by the cases, the extension comes after the last dot of the last path part and is
    // lowercased. A name starting with a dot, a dot only in a folder name, or no dot at all gives
    // an empty extension.
    for (const auto& [name, ext] : kCases) EXPECT_EQ(packer::sevenz::extension_of(name), ext) << name;
}

}  // namespace
