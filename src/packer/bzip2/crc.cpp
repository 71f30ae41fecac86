/*
 * Updates bzip2's CRC register eight bytes at a time: compile-time tables give each byte's effect
 * on the register, so crc_update folds eight bytes per step and finishes the rest one byte at a
 * time.
 */
#include "packer/bzip2/crc.h"

#include <array>

namespace packer::bzip2 {

namespace {

// kTables[k][b]: the CRC register change of byte b followed by k zero bytes,
// so eight bytes are folded in with eight independent lookups.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables make_tables() {
    Tables t{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t r = b << 24;
        for (int i = 0; i < 8; ++i) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        t[0][b] = r;
    }
    // Row k extends row k-1 by one zero byte: the top byte that shifts out is folded back through
    // row 0.
    for (int k = 1; k < 8; ++k)
        for (std::uint32_t b = 0; b < 256; ++b) t[k][b] = t[k - 1][b] << 8 ^ t[0][t[k - 1][b] >> 24];
    return t;
}

constexpr Tables kTables = make_tables();

inline std::uint32_t load_be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

std::uint32_t crc_update(std::uint32_t crc, const unsigned char* data, std::size_t n) {
    const auto& t = kTables;
    for (; n >= 8; n -= 8, data += 8) {
        // The 32-bit register only meets the first four bytes; the next four enter untouched.
        const std::uint32_t a = crc ^ load_be32(data);
        const std::uint32_t b = load_be32(data + 4);
        crc = t[7][a >> 24] ^ t[6][(a >> 16) & 0xFF] ^ t[5][(a >> 8) & 0xFF] ^ t[4][a & 0xFF] ^
              t[3][b >> 24] ^ t[2][(b >> 16) & 0xFF] ^ t[1][(b >> 8) & 0xFF] ^ t[0][b & 0xFF];
    }
    // Any bytes left, always fewer than eight, go one lookup each.
    for (; n > 0; --n, ++data) crc = crc << 8 ^ t[0][(crc >> 24) ^ *data];
    return crc;
}

}  // namespace packer::bzip2
