// Engine-internal: the chunk headers of an LZMA2 stream, walked without
// decoding, to cut the stream where the dictionary starts afresh. What
// follows such a cut never looks back before it, so the pieces decode on
// their own, each to a place in the output its chunk headers tell.
#pragma once

#include <cstdint>
#include <string>

namespace packer {

class VolumeSet;

namespace sevenz {

// The longest chunk header: control byte, sizes, property byte.
inline constexpr std::size_t kMaxHeader = 6;

struct Chunk {
    bool end = false;         // the end marker 0x00
    bool dict_reset = false;  // the dictionary starts empty here
    std::uint32_t header = 0;    // bytes of the header
    std::uint32_t packed = 0;    // bytes following the header
    std::uint32_t unpacked = 0;  // bytes it decodes to
};

// The chunk whose header starts at `p` (`n` bytes there); false when the
// control byte is invalid or the header is cut off.
bool parse_chunk(const unsigned char* p, std::size_t n, Chunk* chunk);

// A run of whole chunks starting at a dictionary reset (or the stream's start).
struct Piece {
    std::uint64_t in_at = 0, in_size = 0;    // in the packed stream
    std::uint64_t out_at = 0, out_size = 0;  // in the decoded stream
};

// Walks the LZMA2 stream of `packed` bytes at `at` in `volumes`, which must
// decode to exactly `unpacked` bytes.
class Walker {
public:
    Walker(const VolumeSet& volumes, std::uint64_t at, std::uint64_t packed, std::uint64_t unpacked)
        : volumes_(volumes), at_(at), packed_(packed), unpacked_(unpacked) {}

    // The next piece, cut at the first dictionary reset once it holds
    // `min_out` bytes: 1; 0 past the last one; -1 with `error` when the
    // headers do not add up (a size past the stream or the unpacked size, a
    // stream ending early, an invalid control byte, a read error).
    int next(std::uint64_t min_out, Piece* piece, std::string* error);
    // Walks on from the start of `piece`, one given out before.
    void rewind(const Piece& piece);

private:
    const VolumeSet& volumes_;
    const std::uint64_t at_, packed_, unpacked_;
    std::uint64_t in_ = 0, out_ = 0;  // where the next piece starts
    bool done_ = false;
};

}  // namespace sevenz
}  // namespace packer
