// zstd: one frame with a content checksum, compressed by the library's own
// worker threads (the frame stays one frame whatever the thread count).
#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_getFrameProgression
#include <zstd.h>

#include <memory>
#include <vector>

#include "packer/tar/pstream_chunk.h"

namespace pcompress {

namespace {

struct ContextFree {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};

class ZstdStream final : public Stream {
public:
    ZstdStream(Sink* sink, ZSTD_CCtx* context)
        : sink_(sink), context_(context), out_(ZSTD_CStreamOutSize()) {}

    bool write(const void* data, std::size_t length) override {
        ZSTD_inBuffer in{data, length, 0};
        while (ok_ && in.pos < in.size) step(&in, ZSTD_e_continue);
        return ok_;
    }

    bool close() override {
        if (closed_) return false;
        closed_ = true;
        ZSTD_inBuffer in{nullptr, 0, 0};
        while (ok_ && step(&in, ZSTD_e_end) != 0) {
        }
        return ok_;
    }

private:
    // One call into the library; returns what it still holds back.
    std::size_t step(ZSTD_inBuffer* in, ZSTD_EndDirective mode) {
        ZSTD_outBuffer out{out_.data(), out_.size(), 0};
        const std::size_t left = ZSTD_compressStream2(context_.get(), &out, in, mode);
        if (ZSTD_isError(left)) {
            ok_ = false;
            return 0;
        }
        if (out.pos > 0 && !sink_->write(out_.data(), out.pos)) ok_ = false;
        // What the workers have compressed, not what they have buffered.
        const ZSTD_frameProgression f = ZSTD_getFrameProgression(context_.get());
        const std::uint64_t through = mode == ZSTD_e_end && left == 0 ? f.ingested : f.consumed;
        if (through > encoded_) {
            encoded_ = through;
            report_encoded(encoded_);
        }
        return left;
    }

    Sink* sink_;
    std::unique_ptr<ZSTD_CCtx, ContextFree> context_;
    std::vector<unsigned char> out_;
    std::uint64_t encoded_ = 0;
    bool ok_ = true;
    bool closed_ = false;
};

}  // namespace

std::unique_ptr<Stream> open_zstd(Sink* sink, int level, int threads) {
    std::unique_ptr<ZSTD_CCtx, ContextFree> context(ZSTD_createCCtx());
    if (!context) return nullptr;
    auto set = [&](ZSTD_cParameter p, int value) {
        return !ZSTD_isError(ZSTD_CCtx_setParameter(context.get(), p, value));
    };
    if (!set(ZSTD_c_compressionLevel, level) || !set(ZSTD_c_checksumFlag, 1)) return nullptr;
    // A library built without threads refuses workers; it then compresses
    // on the calling thread, with the same result.
    if (threads > 1) set(ZSTD_c_nbWorkers, threads);
    return std::make_unique<ZstdStream>(sink, context.release());
}

}  // namespace pcompress
