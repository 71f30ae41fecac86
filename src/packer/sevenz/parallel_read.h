// Engine-internal: one LZMA2 stream of a 7z archive decoded on several
// workers. The stream is cut where the dictionary starts afresh
// (lzma2_chunks.h); the pieces are decoded on a pool ahead of the reader,
// into windows that the reader takes in order. Decoded data waiting to be
// read stay within a budget per worker; the piece the reader is in always
// goes on, so a single huge piece streams through a few windows.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "packer/sevenz/lzma2_chunks.h"

namespace pcompress {
class OrderedPool;
}

namespace packer {

class VolumeSet;

namespace sevenz {

// Decoded data a worker may keep waiting for the reader, besides its dictionary.
inline constexpr std::uint64_t kAheadPerWorker = 32ull << 20;
// Pieces shorter than this are joined with the next (fewer, larger jobs).
inline constexpr std::uint64_t kMinPiece = 4ull << 20;

struct Stream {
    std::uint64_t at = 0;  // where the packed stream starts in the volumes
    std::uint64_t packed = 0;
    std::uint64_t unpacked = 0;
    unsigned char props = 0;  // the LZMA2 coder's property byte: the dictionary size
};

class Decoder {
public:
    // `volumes` and `pool` must outlive every job: destroy the decoder, then
    // the pool (which waits for its workers).
    Decoder(const VolumeSet& volumes, const Stream& stream, pcompress::OrderedPool& pool,
            std::uint64_t min_piece = kMinPiece);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Up to `n` decoded bytes at `pos`, which `data` points to until the next
    // call; 0 at the end; -1 with `error` when the stream is damaged or
    // cannot be read there, and from then on for every call (all work
    // stops). Reading goes forward; a position before the last one handed
    // out starts over from the piece holding it.
    long long read(std::uint64_t pos, std::size_t n, const unsigned char** data, std::string* error);

    // Pieces the stream was cut into so far.
    std::size_t pieces() const { return pieces_.size(); }

private:
    struct Shared;
    struct Job;
    struct Window {
        std::uint64_t at = 0;  // in the decoded stream
        std::size_t size = 0;
        std::unique_ptr<unsigned char[]> bytes;
    };

    void top_up(std::unique_lock<std::mutex>& lock);
    bool submit(const std::shared_ptr<Job>& job);
    void restart(std::uint64_t pos);
    void cancel_all();
    void release(Window& w);

    std::shared_ptr<Shared> shared_;
    pcompress::OrderedPool& pool_;
    packer::sevenz::Walker walker_;
    const std::uint64_t min_piece_;
    const int workers_;
    std::vector<packer::sevenz::Piece> pieces_;  // walked so far, in order
    std::deque<std::shared_ptr<Job>> jobs_;    // the first is the one being read
    bool walked_ = false;                      // the walker is through (`walk_error_` when it failed)
    std::string walk_error_;
    std::string failed_;  // the error handed out, for good
    Window current_;      // handed out last
    std::uint64_t reached_ = 0;  // the end of the last window taken
};

}  // namespace sevenz
}  // namespace packer
