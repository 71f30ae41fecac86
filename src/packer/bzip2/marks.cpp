#include "packer/bzip2/marks.h"

#include <algorithm>
#include <array>

#include "packer/bzip2/block_decode.h"

namespace packer::bzip2 {

namespace {

// A signature at any bit offset covers at least five whole bytes, so one of
// every four byte positions falls on its first four whole bytes: the pair of
// bytes there is one of 64 (two signatures, eight offsets, four positions).
// Only where such a pair is seen are the bit offsets around it tried.
using PairSet = std::array<std::uint64_t, 65536 / 64>;

constexpr PairSet make_pairs() {
    PairSet set{};
    for (const std::uint64_t magic : {kBlockMagic, kEndMagic}) {
        for (int shift = 0; shift < 8; ++shift) {
            const std::uint64_t placed = magic << (8 - shift);  // seven bytes, the signature at `shift`
            const int whole = shift == 0 ? 0 : 1;               // its first whole byte
            for (int k = whole; k < whole + 4; ++k) {
                const auto a = static_cast<unsigned>((placed >> (48 - 8 * k)) & 0xFF);
                const auto b = static_cast<unsigned>((placed >> (40 - 8 * k)) & 0xFF);
                const unsigned pair = a << 8 | b;
                set[pair / 64] |= std::uint64_t{1} << (pair % 64);
            }
        }
    }
    return set;
}

constexpr PairSet kPairs = make_pairs();

// The 48 bits at bit `bit` of the `n` bytes at `p` (bytes past the end read as zero).
std::uint64_t bits48(const unsigned char* p, std::size_t n, std::uint64_t bit) {
    const std::size_t at = static_cast<std::size_t>(bit / 8);
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < 7; ++k) v = v << 8 | (at + k < n ? p[at + k] : 0);
    return (v >> (8 - bit % 8)) & ((std::uint64_t{1} << 48) - 1);
}

}  // namespace

void find_marks(const unsigned char* p, std::size_t n, std::uint64_t first, std::uint64_t from,
                std::deque<Mark>& out) {
    if (n < 6) return;
    const std::uint64_t lowest = std::max(from, first * 8);
    const std::uint64_t highest = (first + n) * 8 - 48;  // the last start whose bits fit
    std::uint64_t next = lowest;
    // Positions on a grid of four in the whole input, so that pieces scanned
    // one after another look at the same places.
    for (std::size_t i = static_cast<std::size_t>((4 - first % 4) % 4); i + 1 < n; i += 4) {
        const unsigned pair = static_cast<unsigned>(p[i]) << 8 | p[i + 1];
        if (!(kPairs[pair / 64] >> (pair % 64) & 1)) continue;
        const std::uint64_t at = first + i;
        const std::uint64_t lo = std::max(next, at >= 4 ? (at - 4) * 8 : 0);
        const std::uint64_t hi = std::min(highest, at * 8 + 7);
        for (std::uint64_t bit = lo; bit <= hi; ++bit) {
            const std::uint64_t v = bits48(p, n, bit - first * 8);
            if (v != kBlockMagic && v != kEndMagic) continue;
            out.push_back(Mark{bit, v == kEndMagic});
            next = bit + 1;
        }
    }
}

}  // namespace packer::bzip2
