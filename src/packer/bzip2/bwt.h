// The Burrows-Wheeler transform as bzip2 defines it: the last column of the
// sorted cyclic rotations of a block.
#pragma once

#include <cstdint>
#include <vector>

namespace packer::bzip2 {

// Scratch space kept between blocks, so a thread reuses its pages.
struct BwtScratch {
    std::vector<unsigned char> text;
    std::vector<std::int32_t> order;
};

// Sorts the rotations of block[0..n) (n >= 1) and writes their last
// characters to `last` (n bytes, may be `block` itself). `*orig` gets the
// rank of a rotation equal to the block itself. False only if the suffix
// sorter fails.
bool rotation_sort(unsigned char* block, std::int32_t n, unsigned char* last, std::uint32_t* orig, BwtScratch* scratch);

// The start of a lexicographically least rotation of text[0..n).
std::int32_t least_rotation(const unsigned char* text, std::int32_t n);

}  // namespace packer::bzip2
