// Rotations are sorted with a suffix sorter. Turned to its least rotation,
// the block is u^k with u a Lyndon word: smaller than each of its proper
// suffixes, none of which is then a prefix of it. Take the suffixes starting
// at offsets a != b within copies of u:
//  - if u[a..] and u[b..] differ within the shorter, the rotations starting
//    there differ at the same place;
//  - otherwise the shorter, say u[a..], is a prefix of u[b..]; the comparison
//    goes on with the next copy of u (or the end of the text, which makes
//    that suffix the smaller) against the proper suffix of u that is left of
//    u[b..]. u is smaller and differs from it within that suffix's length,
//    and the rotation starting at a also goes on with u, so the rotations
//    compare the same way.
// Suffixes at the same offset in different copies start equal rotations and
// so stay next to each other. Equal rotations share their last character, so
// any order among them gives the same last column, and the decoder's walk
// stays in the right group wherever in it it starts.
#include "packer/bzip2/bwt.h"

#include <divsufsort.h>

#include <cstring>

namespace packer::bzip2 {

std::int32_t least_rotation(const unsigned char* text, std::int32_t n) {
    // Two candidate starts i < j race; on a mismatch after k equal characters
    // the larger candidate and the k after it cannot be least. Only starts at
    // the smallest character can be, so candidates jump from one to the next.
    unsigned char low = text[0];
    for (std::int32_t p = 1; p < n && low > 0; ++p)
        if (text[p] < low) low = text[p];
    auto next = [&](std::int32_t from) -> std::int32_t {
        if (from >= n) return n;
        const void* hit = std::memchr(text + from, low, static_cast<std::size_t>(n - from));
        return hit ? static_cast<std::int32_t>(static_cast<const unsigned char*>(hit) - text) : n;
    };
    std::int32_t i = next(0), j = next(i + 1), k = 0;
    while (i < n && j < n && k < n) {
        std::int32_t a = i + k, b = j + k;
        if (a >= n) a -= n;
        if (b >= n) b -= n;
        const unsigned char x = text[a], y = text[b];
        if (x == y) {
            ++k;
            continue;
        }
        if (x > y)
            i = next(i + k + 1);
        else
            j = next(j + k + 1);
        if (i == j) j = next(j + 1);
        k = 0;
    }
    return i < j ? i : j;
}

bool rotation_sort(unsigned char* block, std::int32_t n, unsigned char* last, std::uint32_t* orig,
                   BwtScratch* scratch) {
    const std::int32_t r = least_rotation(block, n);
    // text = [character before the rotation] rotation, so the character before
    // every suffix is at index -1 of it.
    scratch->text.resize(static_cast<std::size_t>(n) + 1);
    scratch->order.resize(static_cast<std::size_t>(n));
    unsigned char* t = scratch->text.data();
    t[0] = block[r == 0 ? n - 1 : r - 1];
    std::memcpy(t + 1, block + r, static_cast<std::size_t>(n - r));
    std::memcpy(t + 1 + (n - r), block, static_cast<std::size_t>(r));
    const unsigned char* rot = t + 1;
    std::int32_t* sa = scratch->order.data();
    if (divsufsort(rot, sa, n) != 0) return false;
    // The block itself starts at n - r in the rotated text.
    const std::int32_t home = r == 0 ? 0 : n - r;
    std::uint32_t at = 0;
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t s = sa[k];
        if (s == home) at = static_cast<std::uint32_t>(k);
        last[k] = rot[s - 1];
    }
    *orig = at;
    return true;
}

}  // namespace packer::bzip2
