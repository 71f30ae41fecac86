// gzip: 1 MiB chunks deflated independently, each primed with the 32 KiB of
// input before it and ended with a sync flush, so that the pieces join into
// one deflate stream inside a single gzip member.
#include <zlib.h>

#include <algorithm>

#include "writers/pstream_chunk.h"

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
void deflate_piece(const Bytes& in, const Bytes& dict, int level, bool last, Piece& out) {
    out.crc = crc32_z(crc32(0L, Z_NULL, 0), in.data(), in.size());
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return;
    if (!dict.empty() &&
        deflateSetDictionary(&z, dict.data(), static_cast<uInt>(dict.size())) != Z_OK) {
        deflateEnd(&z);
        return;
    }
    out.data.resize(deflateBound(&z, static_cast<uLong>(in.size())) + 64);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data.data();
    z.avail_out = static_cast<uInt>(out.data.size());
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool good = z.avail_in == 0 && (last ? rc == Z_STREAM_END : rc == Z_OK);
    out.data.resize(good ? out.data.size() - z.avail_out : 0);
    deflateEnd(&z);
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
            [chunk, dict, piece, level, last] { deflate_piece(*chunk, *dict, level, last, *piece); },
            [this, piece, length = chunk->size()] {
                put_piece(piece->data);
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
