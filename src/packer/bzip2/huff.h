// Huffman code lengths with a length limit, and bzip2's canonical codes.
#pragma once

#include <cstdint>

namespace packer::bzip2 {

// Lengths (1..max_len) for `n` symbols (2 <= n <= 258) from their counts;
// a zero count is taken as 1 since bzip2 gives every symbol a code.
void code_lengths(const std::uint32_t* freq, int n, int max_len, std::uint8_t* len);

// Canonical codes: shorter first, equal lengths in symbol order. Each entry
// is length << 24 | code.
void canonical_codes(const std::uint8_t* len, int n, std::uint32_t* codes);

}  // namespace packer::bzip2
