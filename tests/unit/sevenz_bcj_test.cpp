// The 7z writer's x86 branch converter against liblzma's: liblzma converts
// on the way into LZMA2, so compressing with both and decompressing only the
// LZMA2 layer shows liblzma's converted bytes.
#include <gtest/gtest.h>

#include <lzma.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "test_util.h"
#include "writers/sevenz_bcj.h"
#include "writers/sevenz_order.h"

namespace {

using Bytes = std::vector<unsigned char>;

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
    out.resize(out.size() - s.avail_out);
    lzma_end(&s);
    return out;
}

Bytes liblzma_converted(const Bytes& in) {
    lzma_options_lzma lz{};
    lzma_lzma_preset(&lz, 0);
    const lzma_filter both[3] = {{LZMA_FILTER_X86, nullptr}, {LZMA_FILTER_LZMA2, &lz}, {LZMA_VLI_UNKNOWN, nullptr}};
    const lzma_filter lzma2[2] = {{LZMA_FILTER_LZMA2, &lz}, {LZMA_VLI_UNKNOWN, nullptr}};
    const Bytes packed = run(lzma_raw_encoder, both, in, in.size() + in.size() / 8 + 4096);
    return run(lzma_raw_decoder, lzma2, packed, in.size());
}

// Ours, fed in pieces of the given sizes (cycled), each piece starting with
// what the one before left over.
Bytes ours_converted(const Bytes& in, const std::vector<std::size_t>& pieces) {
    sevenz::X86Converter conv;
    Bytes out, carry;
    std::size_t at = 0, k = 0;
    while (at < in.size()) {
        const std::size_t n = std::min(pieces[k++ % pieces.size()], in.size() - at);
        Bytes piece = carry;
        piece.insert(piece.end(), in.begin() + static_cast<long>(at), in.begin() + static_cast<long>(at + n));
        at += n;
        const std::size_t done = conv.encode(piece.data(), piece.size());
        out.insert(out.end(), piece.begin(), piece.begin() + static_cast<long>(done));
        carry.assign(piece.begin() + static_cast<long>(done), piece.end());
    }
    out.insert(out.end(), carry.begin(), carry.end());  // the end stays as it is
    return out;
}

// Random bytes thick with E8/E9 and 00/FF, so that every rule of the
// converter (recent opcodes, near operands, the flip loop) gets exercised.
Bytes opcode_soup(std::size_t n, unsigned seed) {
    static const unsigned char kPick[] = {0xE8, 0xE9, 0x00, 0xFF, 0xE8, 0x00, 0xFF, 0x12, 0x7F, 0x80};
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& c : b) c = rng() % 3 == 0 ? static_cast<unsigned char>(rng()) : kPick[rng() % sizeof kPick];
    return b;
}

TEST(SevenzBcj, ConvertsLikeLiblzmaWhateverThePieces) {
    std::vector<Bytes> inputs = {opcode_soup(300000, 1), opcode_soup(7, 2), opcode_soup(4, 3), Bytes()};
    // Real machine code: this test program itself.
    const std::string self = testutil::read("/proc/self/exe");
    inputs.emplace_back(self.begin(), self.begin() + static_cast<long>(std::min<std::size_t>(self.size(), 3 << 20)));
    const std::vector<std::vector<std::size_t>> splits = {{1 << 30}, {5}, {6, 1, 9, 4096}, {65536, 3, 7}};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Bytes want = liblzma_converted(inputs[i]);
        if (inputs[i].size() > 1000) {
            ASSERT_NE(want, inputs[i]) << "nothing converted in input " << i;
        }
        for (const auto& split : splits)
            ASSERT_EQ(ours_converted(inputs[i], split), want) << "input " << i << ", first piece " << split[0];
    }
}

TEST(SevenzBcj, ExecutablesByTheirFirstBytes) {
    auto elf = [](unsigned machine, unsigned data = 1) {
        Bytes b(64, 0);
        const unsigned char magic[] = {0x7F, 'E', 'L', 'F', 2};
        std::memcpy(b.data(), magic, sizeof magic);
        b[5] = static_cast<unsigned char>(data);
        b[18] = static_cast<unsigned char>(machine);
        b[19] = static_cast<unsigned char>(machine >> 8);
        return b;
    };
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
    for (const auto& c : kCases) EXPECT_EQ(sevenz::is_x86_executable(c.head.data(), c.head.size()), c.x86) << c.what;
}

TEST(SevenzOrder, ExtensionOfTheLastNamePart) {
    const std::pair<const char*, const char*> kCases[] = {
        {"a/b.TXT", "txt"}, {"a.d/b", ""}, {"x/.bashrc", ""}, {"lib.so.6", "6"}, {"a/b.tar.gz", "gz"}, {"noext", ""},
    };
    for (const auto& [name, ext] : kCases) EXPECT_EQ(sevenz::extension_of(name), ext) << name;
}

}  // namespace
