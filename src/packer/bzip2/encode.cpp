#include "packer/bzip2/encode.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "packer/bzip2/bits.h"
#include "packer/bzip2/bwt.h"
#include "packer/bzip2/crc.h"
#include "packer/bzip2/mtf.h"
#include "packer/bzip2/rle.h"
#include "packer/bzip2/tables.h"

namespace packer::bzip2 {

namespace {

// Blocks stay this far below the size the header promises, as bzip2 keeps them.
constexpr std::size_t kBlockMargin = 19;

// Buffers a thread keeps from block to block.
struct Scratch {
    std::vector<unsigned char> block;
    std::vector<std::uint16_t> symbols;
    BwtScratch bwt;
};

Scratch& scratch() {
    static thread_local Scratch s;
    return s;
}

bool write_block(unsigned char* block, std::size_t n, const bool used[256], std::uint32_t crc, Scratch& s,
                 BitWriter* bits) {
    std::uint32_t orig = 0;
    // The last column goes over the block: the sorter is done with it by then.
    if (!rotation_sort(block, static_cast<std::int32_t>(n), block, &orig, &s.bwt)) return false;
    if (s.symbols.size() < n + 1) s.symbols.resize(n + 1);
    MtfOutput mtf;
    mtf_encode(block, n, used, s.symbols.data(), &mtf);

    bits->reserve(64 + coded_size_bound(mtf.count));
    bits->put(24, static_cast<std::uint32_t>(kBlockMagic >> 24));
    bits->put(24, static_cast<std::uint32_t>(kBlockMagic & 0xFFFFFF));
    bits->put(32, crc);
    bits->put(1, 0);  // not randomised
    bits->put(24, orig);
    // Which byte values occur: 16 ranges of 16, then each used range's members.
    std::uint32_t ranges = 0;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            if (used[r * 16 + c]) ranges |= 0x8000u >> r;
    bits->put(16, ranges);
    for (int r = 0; r < 16; ++r) {
        if (!(ranges & (0x8000u >> r))) continue;
        std::uint32_t members = 0;
        for (int c = 0; c < 16; ++c)
            if (used[r * 16 + c]) members |= 0x8000u >> c;
        bits->put(16, members);
    }
    write_coded(s.symbols.data(), mtf, bits);
    return true;
}

// The stream without the guard against running out of memory.
bool stream_of(const unsigned char* data, std::size_t n, int block100k, std::vector<unsigned char>* out) {
    out->clear();
    if (block100k < 1 || block100k > 9) return false;
    const std::size_t limit = static_cast<std::size_t>(block100k) * 100000 - kBlockMargin;
    Scratch& s = scratch();
    if (s.block.size() < limit) s.block.resize(limit);

    BitWriter bits(out);
    bits.reserve(64);
    bits.put(24, 0x425A68);  // "BZh"
    bits.put(8, static_cast<std::uint32_t>('0' + block100k));
    std::uint32_t combined = 0;
    std::size_t pos = 0;
    while (pos < n) {
        bool used[256] = {};
        const RleBlock b = rle_fill(data + pos, n - pos, s.block.data(), limit, used);
        const std::uint32_t crc = block_crc(data + pos, b.consumed);
        combined = combine_crc(combined, crc);
        if (!write_block(s.block.data(), b.length, used, crc, s, &bits)) {
            out->clear();
            return false;
        }
        pos += b.consumed;
    }
    bits.reserve(16);
    bits.put(24, static_cast<std::uint32_t>(kEndMagic >> 24));
    bits.put(24, static_cast<std::uint32_t>(kEndMagic & 0xFFFFFF));
    bits.put(32, combined);
    bits.finish();
    return true;
}

}  // namespace

// Runs on the pool's workers, where an exception would end the program:
// running out of memory fails this stream instead.
bool compress_stream(const unsigned char* data, std::size_t n, int block100k, std::vector<unsigned char>* out) {
    try {
        return stream_of(data, n, block100k, out);
    } catch (const std::bad_alloc&) {
        out->clear();
        return false;
    }
}

}  // namespace packer::bzip2
