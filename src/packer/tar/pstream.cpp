/*
 * Gathers written bytes into buffers of chunk_size_ and submits each one, marked last or not, to
 * be compressed on the pool's threads. close() submits whatever remains, waits for the pool and
 * then ends the stream. put_piece writes each compressed piece to the sink and reports the running
 * count of input bytes behind it. After the first failure it writes nothing more. open picks the
 * stream type by kind.
 */
#include "packer/tar/pstream.h"

#include <algorithm>
#include <cstring>

#include "packer/tar/pstream_chunk.h"

namespace pcompress {

ChunkStream::ChunkStream(Sink* sink, int threads, std::uint64_t chunk_size, int level)
    : sink_(sink), pool_(std::max(threads, 1)), chunk_size_(chunk_size), level_(level) {
    buffer_.reserve(chunk_size_);
}

bool ChunkStream::write(const void* data, std::size_t length) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (length > 0) {
        // A full buffer is submitted only once more data arrives, so a chunk filled exactly by the
        // final write waits for close() and goes out marked last.
        if (buffer_.size() == chunk_size_) {
            // Full, and more data follows: this cannot be the last chunk.
            submit_chunk(std::make_shared<const Bytes>(std::move(buffer_)), false);
            submitted_ = true;
            buffer_ = Bytes();
            buffer_.reserve(chunk_size_);
        }
        // With a 4 MiB chunk holding 3 MiB and 2 MiB arriving, 1 MiB fills it and the next pass
        // submits it before copying the rest.
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(length, chunk_size_ - buffer_.size()));
        buffer_.insert(buffer_.end(), p, p + n);
        p += n;
        length -= n;
    }
    return ok_;
}

bool ChunkStream::close() {
    // A stream that never received data still submits one empty last chunk, so the output gets a
    // final piece.
    if (!buffer_.empty() || !submitted_) {
        submit_chunk(std::make_shared<const Bytes>(std::move(buffer_)), true);
        submitted_ = true;
        buffer_ = Bytes();
    }
    // Draining the pool first puts every piece in the sink before the stream's end is written.
    pool_.finish();
    finish_stream();
    return ok_;
}

void ChunkStream::put_piece(const Bytes& piece, std::uint64_t input) {
    if (!ok_) return;  // the output is abandoned anyway; keep it short
    // An empty piece counts as a failure, just like a sink write that fails.
    if (piece.empty() || !sink_->write(piece.data(), piece.size())) {
        ok_ = false;
        return;
    }
    // Counts input bytes, not compressed ones, which is what the observer expects.
    encoded_ += input;
    report_encoded(encoded_);
}

std::unique_ptr<Stream> open(Kind kind, Sink* sink, int level, int threads, const std::atomic<bool>* cancel) {
    switch (kind) {
        case Kind::Gzip: return open_gzip(sink, level, threads);
        case Kind::Bzip2: return open_bzip2(sink, level, threads);
        case Kind::Lz4: return open_lz4(sink, level, threads);
        case Kind::Zstd: return open_zstd(sink, level, threads);
        case Kind::Xz: return open_xz(sink, level, threads, cancel);
    }
    // Reached only for a value outside the listed kinds.
    return nullptr;
}

}  // namespace pcompress
