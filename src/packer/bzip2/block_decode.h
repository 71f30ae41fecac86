// Engine-internal: one bzip2 block decoded on its own, from its magic to the
// end of its data, so that the blocks of a stream can decode side by side.
// The result carries the block's stored CRC (checked against the data) for
// the stream's combined CRC, and the exact bit where the block ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "packer/bzip2/crc.h"

namespace packer::bzip2 {

// The 48-bit signatures, which may sit at any bit offset.
using packer::bzip2::kBlockMagic;
using packer::bzip2::kEndMagic;

// Bytes of one block before the run expansion, at the largest block size.
constexpr std::uint32_t kMaxBlock = 900000;
// The compressed size no block can exceed: every symbol at the longest code
// length, plus the largest selector list and code tables.
constexpr std::size_t kMaxCompressedBlock = 2400000;
// Zero bytes every input buffer carries beyond its last real byte: the
// decoder reads ahead of the bit it checks against the end.
constexpr std::size_t kSlack = 512;

// bzip2's CRC-32 (shared with the encoder).
using packer::bzip2::crc_update;

// Working memory of one decoder (about 5 MB), reused from block to block.
struct Scratch {
    std::vector<std::uint32_t> rows;  // per row of the sorted block: the next row and its first byte
    std::vector<unsigned char> text;  // the block's bytes, before and after the reordering
    std::vector<unsigned char> selectors;
};

// Bytes without the zero fill of a vector.
struct Bytes {
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0;
};

enum class Outcome {
    Ok,
    Short,  // the block goes on beyond the given end
    Bad,    // damage, or the bits are no block at all
};

struct Block {
    Outcome outcome = Outcome::Bad;
    std::uint64_t end = 0;   // the bit after the block
    std::uint32_t crc = 0;   // stored in the block; the data matched it
    std::uint32_t size = 0;  // bytes before the run expansion (the stream's level bounds them)
    // The decoded bytes. When `runs` is set they are still run-length coded
    // (their expansion is large); an Expander hands them out.
    bool runs = false;
    Bytes bytes;
    bool out_of_memory = false;
};

// Decodes the block whose magic starts at bit `begin` of `p`; the bits before
// `end` are the input and at least kSlack zero bytes follow them.
Block decode_block(const unsigned char* p, std::uint64_t begin, std::uint64_t end, Scratch& scratch);

// The same block decoded by the library (used for randomised blocks, which
// old versions of bzip2 wrote): `end` must be the block's exact end. The
// library checks the CRC.
Block library_block(const unsigned char* p, std::uint64_t begin, std::uint64_t end);

// Undoes the first run-length step of bzip2: four equal bytes are followed
// by a count of further repeats.
class Expander {
public:
    Expander() = default;
    Expander(const unsigned char* text, std::size_t size) : text_(text), size_(size) {}
    // Up to `cap` bytes into `out`; how many.
    std::size_t expand(unsigned char* out, std::size_t cap);
    bool done() const { return at_ >= size_ && left_ == 0; }

private:
    const unsigned char* text_ = nullptr;
    std::size_t size_ = 0;
    std::size_t at_ = 0;
    unsigned char ch_ = 0;
    std::size_t left_ = 0;  // repeats of ch_ still owed
    std::size_t run_ = 0;   // where the next run starts, once known
    bool known_ = false;
};

// The size of the expansion of `text`.
std::uint64_t expanded_size(const unsigned char* text, std::size_t size);

}  // namespace packer::bzip2
