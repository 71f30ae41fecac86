#include "packer/bzip2/mtf.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace packer::bzip2 {

namespace {

// Writes a run of `zeros` (> 0) zero positions.
inline std::uint16_t* put_zero_run(std::uint16_t* out, std::uint32_t* freq, std::size_t zeros) {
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

// Instead of the list itself, each value's place in it: the place of a value
// is one lookup, and moving it to the front is "every value before it moves
// back one" - a compare and subtract over all values, without searching or
// branching on where it was - and "it goes to 0".
class Places {
public:
    explicit Places(int in_use) : pieces_((static_cast<unsigned>(in_use) + 15) / 16) {
        // Places are stored with the top bit flipped, so that signed byte
        // compares order them; unused values sit at the end.
        for (int i = 0; i < 256; ++i) at_[i] = static_cast<unsigned char>((i < in_use ? i : 255) ^ 0x80);
    }

    // Moves `v` to the front; returns where it was.
    unsigned move_to_front(unsigned char v) {
        const unsigned char here = at_[v];
#if defined(__SSE2__)
        const __m128i p = _mm_set1_epi8(static_cast<char>(here));
        auto* piece = reinterpret_cast<__m128i*>(at_);
        // (A local count: the stores below could alias the member.)
        const unsigned pieces = pieces_;
        for (unsigned b = 0; b < pieces; ++b) {
            const __m128i x = _mm_load_si128(piece + b);
            _mm_store_si128(piece + b, _mm_sub_epi8(x, _mm_cmpgt_epi8(p, x)));  // +1 where x < p
        }
#else
        for (unsigned i = 0; i < pieces_ * 16; ++i) {
            const auto x = static_cast<signed char>(at_[i]);
            if (x < static_cast<signed char>(here)) at_[i] = static_cast<unsigned char>(x + 1);
        }
#endif
        at_[v] = 0x80;
        return here ^ 0x80u;
    }

private:
    alignas(16) unsigned char at_[256];
    unsigned pieces_;
};

}  // namespace

void mtf_encode(const unsigned char* last, std::size_t n, const bool used[256], std::uint16_t* symbols,
                MtfOutput* result) {
    unsigned char rank_of[256];
    int in_use = 0;
    for (int c = 0; c < 256; ++c)
        if (used[c]) rank_of[c] = static_cast<unsigned char>(in_use++);
    Places places(in_use);
    unsigned char front = 0;

    std::uint32_t* freq = result->freq;
    std::memset(freq, 0, sizeof result->freq);
    std::uint16_t* out = symbols;
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char v = rank_of[last[i]];
        if (v == front) {
            ++zeros;
            continue;
        }
        if (zeros) {
            out = put_zero_run(out, freq, zeros);
            zeros = 0;
        }
        const unsigned pos = places.move_to_front(v);
        front = v;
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

}  // namespace packer::bzip2
