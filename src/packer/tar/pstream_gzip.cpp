// gzip: 1 MiB chunks deflated independently, each primed with the 32 KiB of
// input before it and ended with a sync flush, so that the pieces join into
// one deflate stream inside a single gzip member.
#include <zlib.h>

#include <algorithm>

#include "packer/tar/pstream_chunk.h"
#include "packer/common/raw_deflate.h"

namespace pcompress {

namespace {

constexpr std::uint64_t kChunk = 1024 * 1024;
constexpr std::size_t kWindow = 32768;
constexpr unsigned char kHeader[10] = {0x1f, 0x8b, 0x08, 0x00, 0, 0, 0, 0, 0x00, 0x03};

struct Piece {
    Bytes data;
    uLong crc = 0;
};

// Raw deflate of one chunk; an empty result means zlib failed.
void deflate_chunk(const Bytes& in, const Bytes& dict, int level, bool last, Piece& out) {
    out.crc = crc32_z(crc32(0L, Z_NULL, 0), in.data(), in.size());
    deflate_piece(in, dict, level, last, out.data);
}

void put_le32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

class GzipStream final : public ChunkStream {
public:
    GzipStream(Sink* sink, int level, int threads) : ChunkStream(sink, threads, kChunk, level) {
        // A lost header would leave a file no reader accepts: count it as a
        // failed write like any other.
        if (!sink_->write(kHeader, sizeof kHeader)) ok_ = false;
        crc_ = crc32(0L, Z_NULL, 0);
        window_.reserve(kWindow);
    }

protected:
    void submit_chunk(Chunk chunk, bool last) override {
        auto dict = std::make_shared<const Bytes>(window_);
        if (chunk->size() >= kWindow) {
            window_.assign(chunk->end() - kWindow, chunk->end());
        } else {
            window_.insert(window_.end(), chunk->begin(), chunk->end());
            if (window_.size() > kWindow) window_.erase(window_.begin(), window_.end() - kWindow);
        }
        auto piece = std::make_shared<Piece>();
        const int level = level_;
        pool_.submit(
            [chunk, dict, piece, level, last] { deflate_chunk(*chunk, *dict, level, last, *piece); },
            [this, piece, length = chunk->size()] {
                put_piece(piece->data, length);
                crc_ = crc32_combine(crc_, piece->crc, static_cast<z_off_t>(length));
                total_ += length;
            });
    }

    void finish_stream() override {
        unsigned char trailer[8];
        put_le32(trailer, static_cast<std::uint32_t>(crc_));
        put_le32(trailer + 4, static_cast<std::uint32_t>(total_));
        if (ok_ && !sink_->write(trailer, sizeof trailer)) ok_ = false;
    }

private:
    Bytes window_;
    uLong crc_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace

std::unique_ptr<Stream> open_gzip(Sink* sink, int level, int threads) {
    return std::make_unique<GzipStream>(sink, std::clamp(level, 0, 9), threads);
}

}  // namespace pcompress
