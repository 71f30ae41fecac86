#include "packer/bzip2/rle.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace packer::bzip2 {

namespace {

#if defined(__SSE2__)
// How many bytes from `p` on (0 or 14) hold no run of 4 equal bytes and end
// the last run they touch: such bytes are copied as they are. Reads 17 bytes.
inline std::size_t plain_stretch(const unsigned char* p) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const unsigned eq = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
    // Bit k: p[k..k+3] are equal, i.e. a run of 4 starts at k (k <= 13 known).
    const unsigned run4 = eq & eq >> 1 & eq >> 2;
    return (run4 & 0x3FFF) ? 0 : 14;
}
#endif

}  // namespace

RleBlock rle_fill(const unsigned char* data, std::size_t n, unsigned char* block, std::size_t limit, bool used[256]) {
    std::size_t i = 0, out = 0;
    while (i < n) {
#if defined(__SSE2__)
        // Stretches without long runs go over 14 bytes at a time. A run cut
        // at the end of one is shorter than 4 in total, so its pieces still
        // read as plain bytes.
        while (n - i >= 17 && limit - out >= 16) {
            const std::size_t take = plain_stretch(data + i);
            if (take == 0) break;
            std::memcpy(block + out, data + i, 16);
            for (std::size_t k = 0; k < take; ++k) used[data[i + k]] = true;
            i += take;
            out += take;
        }
        if (i >= n) break;
#endif
        const unsigned char c = data[i];
        const std::size_t end = n - i > 255 ? i + 255 : n;
        std::size_t j = i + 1;
        while (j < end && data[j] == c) ++j;
        const std::size_t run = j - i;
        if (run < 4) {
            // A short run may be cut at the block's end: its bytes stand alone.
            const std::size_t take = limit - out < run ? limit - out : run;
            if (take == 0) break;
            for (std::size_t k = 0; k < take; ++k) block[out + k] = c;
            out += take;
            i += take;
            used[c] = true;
            if (take < run) break;
        } else {
            if (limit - out < 5) break;
            block[out] = block[out + 1] = block[out + 2] = block[out + 3] = c;
            block[out + 4] = static_cast<unsigned char>(run - 4);
            out += 5;
            i = j;
            used[c] = true;
            used[run - 4] = true;
        }
    }
    return {i, out};
}

}  // namespace packer::bzip2
