/*
 * Turns a bzip2 block's BWT output into move-to-front positions, writes zero runs as kRunA/kRunB
 * digits, and counts each symbol for the entropy stage. Byte values are first renumbered densely
 * by rank among the used ones. Each position p becomes symbol p + 1, and in_use + 1 ends the
 * block, so the alphabet size is in_use + 2.
 */
#include "writers/bzip2_mtf.h"

#include <cstring>

namespace bzip2enc {

namespace {

// Writes a run of `zeros` (> 0) zero positions.
inline std::uint16_t* put_zero_run(std::uint16_t* out, std::uint32_t* freq, std::size_t zeros) {
    // The run length is written in bijective base 2, lowest digit first, with kRunA worth 1 and
    // kRunB worth 2 at each place: 3 becomes kRunA kRunA (1+2), and 4 becomes kRunB kRunA (2+2).
    --zeros;
    for (;;) {
        const int s = (zeros & 1) ? kRunB : kRunA;
        *out++ = static_cast<std::uint16_t>(s);
        ++freq[s];
        if (zeros < 2) break;
        zeros = (zeros - 2) / 2;
    }
    return out;
}

}  // namespace

void mtf_encode(const unsigned char* last, std::size_t n, const bool used[256], std::uint16_t* symbols,
                MtfOutput* result) {
    unsigned char rank_of[256];
    int in_use = 0;
    for (int c = 0; c < 256; ++c)
        if (used[c]) rank_of[c] = static_cast<unsigned char>(in_use++);
    unsigned char order[256];
    for (int i = 0; i < in_use; ++i) order[i] = static_cast<unsigned char>(i);

    std::uint32_t* freq = result->freq;
    std::memset(freq, 0, sizeof result->freq);
    std::uint16_t* out = symbols;
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char v = rank_of[last[i]];
        if (order[0] == v) {
            ++zeros;
            continue;
        }
        if (zeros) {
            out = put_zero_run(out, freq, zeros);
            zeros = 0;
        }
        std::size_t pos;
        if (order[1] == v) {
            pos = 1;
            order[1] = order[0];
        } else {
            pos = static_cast<const unsigned char*>(std::memchr(order + 2, v, static_cast<std::size_t>(in_use - 2))) -
                  order;
            // Here pos >= 2: the entries order[0..pos-1] move up one place and v goes to the
            // front.
            std::memmove(order + 1, order, pos);
        }
        order[0] = v;
        *out++ = static_cast<std::uint16_t>(pos + 1);
        ++freq[pos + 1];
    }
    if (zeros) out = put_zero_run(out, freq, zeros);
    const int eob = in_use + 1;
    *out++ = static_cast<std::uint16_t>(eob);
    ++freq[eob];
    result->count = static_cast<std::size_t>(out - symbols);
    result->alpha = in_use + 2;
}

}  // namespace bzip2enc
