// Shared part of the chunked compressing streams.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "packer/common/pool.h"
#include "packer/tar/pstream.h"
#include "packer/io/sink.h"

namespace pcompress {

using Bytes = std::vector<unsigned char>;
using Chunk = std::shared_ptr<const Bytes>;

class ChunkStream : public Stream {
public:
    ChunkStream(Sink* sink, int threads, std::uint64_t chunk_size, int level);

    bool write(const void* data, std::size_t length) override;
    bool close() override;

    std::uint64_t chunk_size() const { return chunk_size_; }

protected:
    // Hands one chunk to the pool; `last` marks the final one.
    virtual void submit_chunk(Chunk chunk, bool last) = 0;
    // Runs after the pool has delivered every piece.
    virtual void finish_stream() {}

    // Writes a delivered piece made from `input` bytes; an empty piece or a
    // failed write clears ok_.
    void put_piece(const Bytes& piece, std::uint64_t input);

    Sink* sink_;
    OrderedPool pool_;
    std::uint64_t chunk_size_;
    Bytes buffer_;
    bool ok_ = true;
    bool submitted_ = false;
    std::uint64_t encoded_ = 0;  // input bytes whose output is in the sink
    int level_;
};

std::unique_ptr<Stream> open_gzip(Sink* sink, int level, int threads);
std::unique_ptr<Stream> open_bzip2(Sink* sink, int level, int threads);
std::unique_ptr<Stream> open_lz4(Sink* sink, int level, int threads);
std::unique_ptr<Stream> open_zstd(Sink* sink, int level, int threads);
std::unique_ptr<Stream> open_xz(Sink* sink, int level, int threads, const std::atomic<bool>* cancel);

}  // namespace pcompress
