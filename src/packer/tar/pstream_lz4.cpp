// LZ4: every 4 MiB chunk becomes one complete LZ4 frame with a content
// checksum; readers take the concatenation as one file.
#include <lz4frame.h>

#include "packer/tar/pstream_chunk.h"

namespace pcompress {

namespace {

// One 4 MiB chunk fills exactly one LZ4 block of the largest size, so each frame holds a single
// block.
constexpr std::uint64_t kChunk = 4 * 1024 * 1024;

class Lz4Stream final : public ChunkStream {
public:
    Lz4Stream(Sink* sink, int level, int threads) : ChunkStream(sink, threads, kChunk, level) {}

protected:
    // The `last` flag goes unused: each frame is complete on its own, so the final chunk needs
    // nothing extra.
    void submit_chunk(Chunk chunk, bool) override {
        auto piece = std::make_shared<Bytes>();
        const int level = level_;
        pool_.submit(
            [chunk, piece, level] {
                // Zero-filled preferences leave every other frame setting at the library default.
                LZ4F_preferences_t prefs{};
                prefs.frameInfo.blockSizeID = LZ4F_max4MB;
                prefs.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
                prefs.compressionLevel = level;
                // Sized to the worst case, so compressing into it cannot run out of room.
                piece->resize(LZ4F_compressFrameBound(chunk->size(), &prefs));
                const std::size_t n = LZ4F_compressFrame(piece->data(), piece->size(), chunk->data(),
                                                         chunk->size(), &prefs);
                // On error the piece is emptied, which put_piece treats as a failed stream.
                piece->resize(LZ4F_isError(n) ? 0 : n);
            },
            [this, piece, length = chunk->size()] { put_piece(*piece, length); });
    }
};

}  // namespace

std::unique_ptr<Stream> open_lz4(Sink* sink, int level, int threads) {
    return std::make_unique<Lz4Stream>(sink, level, threads);
}

}  // namespace pcompress
