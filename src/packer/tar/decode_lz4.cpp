// LZ4 frame format: one or more frames (our writer writes one per chunk),
// skippable frames between them. The library checks the content and block
// checksums a frame declares.
#include <lz4frame.h>

#include <cstring>

#include "packer/tar/decode.h"

namespace packer::tar {

namespace {

bool lz4_frame(const unsigned char* p, std::size_t n) {
    return (n >= 4 && std::memcmp(p, "\x04\x22\x4D\x18", 4) == 0) || skippable_frame(p, n);
}

class Lz4Decoder final : public Decoder {
public:
    explicit Lz4Decoder(Source& s) : Decoder(s, "lz4") {}
    ~Lz4Decoder() override {
        if (z_) LZ4F_freeDecompressionContext(z_);
    }
    bool start() { return !LZ4F_isError(LZ4F_createDecompressionContext(&z_, LZ4F_VERSION)); }

    long long read(unsigned char* out, std::size_t cap) override {
        std::size_t got = 0;
        while (got < cap && !done_) {
            const bool more = src_.fill();
            std::size_t in = src_.avail();
            std::size_t room = cap - got;
            const std::size_t rc = LZ4F_decompress(z_, out + got, &room, src_.data(), &in, nullptr);
            src_.take(in);
            got += room;
            if (LZ4F_isError(rc)) return fail(LZ4F_getErrorName(rc));
            if (rc == 0) {
                // The frame ended with its checksum verified.
                const int next = after_member(lz4_frame);
                if (next < 0) return -1;
                if (next == 0) done_ = true;
                continue;
            }
            if (!more && room == 0 && in == 0) return cut();
        }
        return static_cast<long long>(got);
    }

private:
    LZ4F_dctx* z_ = nullptr;
};

}  // namespace

std::unique_ptr<Decoder> make_lz4_decoder(Source& source, std::string* error) {
    return started<Lz4Decoder>(source, error);
}

}  // namespace packer::tar
