// bzip2's second stage: move-to-front over the used byte values, runs of
// zeros written in bijective base 2 (RUNA = 1, RUNB = 2 per digit), and the
// end-of-block symbol.
#pragma once

#include <cstddef>
#include <cstdint>

namespace packer::bzip2 {

constexpr int kRunA = 0;
constexpr int kRunB = 1;
constexpr int kMaxAlpha = 258;  // 256 values + RUNA/RUNB - the unused zero + EOB

struct MtfOutput {
    std::size_t count = 0;     // symbols written, EOB included
    int alpha = 0;             // alphabet size: used values + 2
    std::uint32_t freq[kMaxAlpha] = {};
};

// Codes last[0..n) into `symbols` (room for n + 1). `used` marks the byte
// values present in `last`.
void mtf_encode(const unsigned char* last, std::size_t n, const bool used[256], std::uint16_t* symbols,
                MtfOutput* result);

}  // namespace packer::bzip2
