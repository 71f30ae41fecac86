// bzip2: every chunk becomes one complete bzip2 stream; readers take the
// concatenation as one file.
#include <algorithm>

#include "packer/bzip2/encode.h"
#include "packer/tar/pstream_chunk.h"

namespace pcompress {

namespace {

class Bzip2Stream final : public ChunkStream {
public:
    // `block` is the bzip2 block size in units of 100 kB (1..9); a chunk stays
    // just under one block.
    Bzip2Stream(Sink* sink, int block, int threads)
        : ChunkStream(sink, threads, static_cast<std::uint64_t>(block) * 100000 - 1000, block) {}

protected:
    void submit_chunk(Chunk chunk, bool) override {
        auto piece = std::make_shared<Bytes>();
        const int block = level_;
        pool_.submit(
            // A failed piece comes back empty, which fails the stream.
            [chunk, piece, block] { packer::bzip2::compress_stream(chunk->data(), chunk->size(), block, piece.get()); },
            [this, piece, length = chunk->size()] { put_piece(*piece, length); });
    }
};

}  // namespace

std::unique_ptr<Stream> open_bzip2(Sink* sink, int level, int threads) {
    return std::make_unique<Bzip2Stream>(sink, std::clamp(level, 1, 9), threads);
}

}  // namespace pcompress
