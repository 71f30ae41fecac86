// gzip, one or more members (pigz and gzip may write several). zlib checks
// each member's CRC-32 and length in the trailer.
#include <zlib.h>

#include "packer/tar/decode.h"

namespace packer::tar {

namespace {

// Tells after_member whether the next bytes start another gzip member, by the two magic bytes 0x1F
// 0x8B.
bool gzip_member(const unsigned char* p, std::size_t n) { return n >= 2 && p[0] == 0x1F && p[1] == 0x8B; }

class GzipDecoder final : public Decoder {
public:
    explicit GzipDecoder(Source& s) : Decoder(s, "gzip") {}
    ~GzipDecoder() override {
        if (live_) inflateEnd(&z_);
    }
    bool start() {
        // 16 + MAX_WBITS makes zlib expect a gzip header and trailer rather than a zlib or raw
        // deflate stream; live_ lets the destructor end only a stream that was set up.
        live_ = inflateInit2(&z_, 16 + MAX_WBITS) == Z_OK;
        return live_;
    }

    long long read(unsigned char* out, std::size_t cap) override {
        std::size_t got = 0;
        while (got < cap && !done_) {
            const bool more = src_.fill();
            const std::size_t before = got;
            z_.next_in = const_cast<Bytef*>(src_.data());
            z_.avail_in = static_cast<uInt>(src_.avail());
            z_.next_out = out + got;
            z_.avail_out = static_cast<uInt>(cap - got);
            const int rc = inflate(&z_, Z_NO_FLUSH);
            // Output and input progress both come from what inflate left over: with 100 bytes
            // available and avail_in 30 afterwards, 70 bytes are taken from the source.
            got = cap - z_.avail_out;
            src_.take(src_.avail() - z_.avail_in);
            if (rc == Z_STREAM_END) {
                const int next = after_member(gzip_member);
                if (next < 0) return -1;
                if (next == 0) done_ = true;
                else inflateReset(&z_);
                continue;
            }
            // No room to progress and no more input: the member ends early, so the input was cut.
            if (rc == Z_BUF_ERROR && !more) return cut();
            if (rc != Z_OK) return fail(z_.msg ? z_.msg : "Datenfehler");
            // Without this check, input that ends mid-member and produces no new output would keep
            // the loop spinning.
            if (!more && got == before) return cut();
        }
        return static_cast<long long>(got);
    }

private:
    z_stream z_{};
    bool live_ = false;
};

}  // namespace

std::unique_ptr<Decoder> make_gzip_decoder(Source& source, std::string* error) {
    return started<GzipDecoder>(source, error);
}

}  // namespace packer::tar
