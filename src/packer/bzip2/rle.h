// bzip2's first stage: runs of 4 to 255 equal bytes become the byte four
// times and a count of the rest.
#pragma once

#include <cstddef>

namespace packer::bzip2 {

struct RleBlock {
    std::size_t consumed = 0;  // input bytes taken
    std::size_t length = 0;    // block bytes written
};

// Codes input from the start of `data` into `block` until the input ends or
// the next run would take the block past `limit` bytes. Runs never span
// blocks: a cut run is two runs the decoder reads apart anyway. Sets
// used[c] for every byte value in the block (and leaves the others alone).
RleBlock rle_fill(const unsigned char* data, std::size_t n, unsigned char* block, std::size_t limit, bool used[256]);

}  // namespace packer::bzip2
