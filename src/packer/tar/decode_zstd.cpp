// zstd: one or more frames, skippable frames between them. The library
// checks a frame's content checksum when the frame carries one.
#include <zstd.h>

#include <cstring>

#include "packer/tar/decode.h"

namespace packer::tar {

namespace {

bool zstd_frame(const unsigned char* p, std::size_t n) {
    return (n >= 4 && std::memcmp(p, "\x28\xB5\x2F\xFD", 4) == 0) || skippable_frame(p, n);
}

class ZstdDecoder final : public Decoder {
public:
    explicit ZstdDecoder(Source& s) : Decoder(s, "zstd"), z_(ZSTD_createDStream()) {}
    ~ZstdDecoder() override { ZSTD_freeDStream(z_); }
    bool start() {
        // The window a frame may ask for: 1 GiB at most (the tool writes up to
        // 128 MiB unless told to use long windows).
        return z_ && !ZSTD_isError(ZSTD_DCtx_setParameter(z_, ZSTD_d_windowLogMax, 30));
    }

    long long read(unsigned char* out, std::size_t cap) override {
        ZSTD_outBuffer o{out, cap, 0};
        while (o.pos < cap && !done_) {
            const bool more = src_.fill();
            const std::size_t before = o.pos;
            ZSTD_inBuffer i{src_.data(), src_.avail(), 0};
            const std::size_t rc = ZSTD_decompressStream(z_, &o, &i);
            src_.take(i.pos);
            if (ZSTD_isError(rc)) return fail(ZSTD_getErrorName(rc));
            if (rc == 0) {
                // A frame ended and is flushed: another frame, zero padding, or damage.
                const int next = after_member(zstd_frame);
                if (next < 0) return -1;
                if (next == 0) done_ = true;
                continue;
            }
            if (!more && o.pos == before) return cut();
        }
        return static_cast<long long>(o.pos);
    }

private:
    ZSTD_DStream* z_;
};

}  // namespace

std::unique_ptr<Decoder> make_zstd_decoder(Source& source, std::string* error) {
    return started<ZstdDecoder>(source, error);
}

}  // namespace packer::tar
