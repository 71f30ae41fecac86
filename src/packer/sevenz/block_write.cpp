// One block through liblzma's raw LZMA2 encoder.
#include "packer/sevenz/block_write.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "packer/common/lzma_handle.h"

namespace packer::sevenz {

namespace {

// Input is fed in slices so that a cancel is noticed within one slice: 64 KiB
// take well under a second even at the strongest settings on a slow core, and
// the encoder's output does not depend on how its input is sliced.
constexpr std::size_t kSlice = 1 << 16;

}  // namespace

bool compress_block(const Bytes& in, const lzma_options_lzma& options, const std::atomic<bool>* cancel,
                    Bytes& out) {
    lzma_options_lzma opt = options;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
    packer::common::LzmaStream enc;
    lzma_stream& s = enc.strm;
    if (lzma_raw_encoder(&s, filters) != LZMA_OK) return false;

    // Left uninitialised: only the pages the encoder writes get committed,
    // and the result is copied out at its exact size.
    std::size_t capacity = in.size() + in.size() / 16 + 4096;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[capacity]);
    s.next_out = buffer.get();
    s.avail_out = capacity;
    std::size_t fed = 0;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return false;
        if (s.avail_in == 0 && fed < in.size()) {
            const std::size_t n = std::min(kSlice, in.size() - fed);
            s.next_in = in.data() + fed;
            s.avail_in = n;
            fed += n;
        }
        const lzma_action action = fed < in.size() ? LZMA_RUN : LZMA_FINISH;
        const lzma_ret rc = lzma_code(&s, action);
        if (rc == LZMA_STREAM_END) break;
        if (rc != LZMA_OK) return false;
        if (s.avail_out == 0) {
            std::unique_ptr<unsigned char[]> bigger(new unsigned char[capacity * 2]);
            std::memcpy(bigger.get(), buffer.get(), capacity);
            buffer = std::move(bigger);
            s.next_out = buffer.get() + capacity;
            s.avail_out = capacity;
            capacity *= 2;
        }
    }
    out.assign(buffer.get(), buffer.get() + s.total_out);
    return true;
}

}  // namespace packer::sevenz
