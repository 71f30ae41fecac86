// Engine-internal: bzip2's block and end-of-stream signatures, found at any
// bit offset, so that a stream can be cut into its blocks without decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace packer::bzip2 {

struct Mark {
    std::uint64_t bit = 0;  // where the signature starts in the input
    bool end = false;       // the end of a stream (else the start of a block)
};

// Appends, in order, the signatures that start at bit `from` or later and
// whose 48 bits lie within the `n` bytes at `p`; p[0] is byte `first` of the
// input. Inside compressed data a signature can also occur by chance.
void find_marks(const unsigned char* p, std::size_t n, std::uint64_t first, std::uint64_t from,
                std::deque<Mark>& out);

}  // namespace packer::bzip2
