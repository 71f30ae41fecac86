// xz: liblzma's multi-threaded encoder (blocks compressed side by side) with
// CRC64 checks. The encoder waits at most a short while per call, so that a
// cancel is seen even while every worker is busy with a large block.
#include <lzma.h>

#include <vector>

#include "packer/common/lzma_handle.h"
#include "packer/tar/pstream_chunk.h"

namespace pcompress {

namespace {

constexpr std::uint32_t kWaitMs = 200;

class XzStream final : public Stream {
public:
    XzStream(Sink* sink, const std::atomic<bool>* cancel) : sink_(sink), cancel_(cancel), out_(1 << 20) {}
    XzStream(const XzStream&) = delete;
    XzStream& operator=(const XzStream&) = delete;

    bool start(int level, int threads) {
        lzma_mt mt{};
        mt.flags = 0;
        mt.block_size = 0;  // the preset's own: three times its dictionary
        mt.timeout = kWaitMs;
        mt.preset = static_cast<std::uint32_t>(level);
        mt.check = LZMA_CHECK_CRC64;
        mt.threads = static_cast<std::uint32_t>(threads < 1 ? 1 : threads);
        return lzma_stream_encoder_mt(&z_.strm, &mt) == LZMA_OK;
    }

    bool write(const void* data, std::size_t length) override {
        z_.strm.next_in = static_cast<const std::uint8_t*>(data);
        z_.strm.avail_in = length;
        while (ok_ && z_.strm.avail_in > 0) step(LZMA_RUN);
        return ok_;
    }

    bool close() override {
        if (closed_) return false;
        closed_ = true;
        z_.strm.next_in = nullptr;
        z_.strm.avail_in = 0;
        while (ok_ && step(LZMA_FINISH) != LZMA_STREAM_END) {
        }
        return ok_;
    }

private:
    lzma_ret step(lzma_action action) {
        if (cancel_ && cancel_->load()) {
            ok_ = false;
            return LZMA_OK;
        }
        z_.strm.next_out = out_.data();
        z_.strm.avail_out = out_.size();
        const lzma_ret rc = lzma_code(&z_.strm, action);
        if (rc != LZMA_OK && rc != LZMA_STREAM_END) {
            ok_ = false;
            return rc;
        }
        const std::size_t n = out_.size() - z_.strm.avail_out;
        if (n > 0 && !sink_->write(out_.data(), n)) ok_ = false;
        // The workers' share of the input, not what the encoder has taken
        // into its queue: that runs blocks ahead of the compression.
        std::uint64_t in = 0, out = 0;
        lzma_get_progress(&z_.strm, &in, &out);
        if (rc == LZMA_STREAM_END) in = z_.strm.total_in;
        if (in > encoded_) {
            encoded_ = in;
            report_encoded(encoded_);
        }
        return rc;
    }

    Sink* sink_;
    const std::atomic<bool>* cancel_;
    packer::common::LzmaStream z_;
    std::vector<std::uint8_t> out_;
    std::uint64_t encoded_ = 0;
    bool ok_ = true;
    bool closed_ = false;
};

}  // namespace

std::unique_ptr<Stream> open_xz(Sink* sink, int level, int threads, const std::atomic<bool>* cancel) {
    auto stream = std::make_unique<XzStream>(sink, cancel);
    if (!stream->start(level, threads)) return nullptr;
    return stream;
}

}  // namespace pcompress
