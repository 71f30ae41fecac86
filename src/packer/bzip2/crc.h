// What the bzip2 encoder and decoder agree on: the signatures, and the
// CRC-32 of blocks (polynomial 0x04C11DB7 fed most significant bit first,
// started at all ones and inverted at the end).
#pragma once

#include <cstddef>
#include <cstdint>

namespace packer::bzip2 {

// The 48-bit signatures: a block's start and a stream's end (the combined
// CRC follows the latter).
constexpr std::uint64_t kBlockMagic = 0x314159265359;
constexpr std::uint64_t kEndMagic = 0x177245385090;

// The CRC register after `n` more bytes (not inverted: start at all ones,
// invert at the end).
std::uint32_t crc_update(std::uint32_t crc, const unsigned char* data, std::size_t n);

// The block CRC of `n` bytes.
inline std::uint32_t block_crc(const unsigned char* data, std::size_t n) { return ~crc_update(~0u, data, n); }

// The stream CRC after one more block.
inline std::uint32_t combine_crc(std::uint32_t combined, std::uint32_t block) {
    return (combined << 1 | combined >> 31) ^ block;
}

}  // namespace packer::bzip2
