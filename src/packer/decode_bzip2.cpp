// bzip2, one or more streams (lbzip2 and our own writer write several). The
// library checks every block's CRC and the stream's combined CRC.
#include <bzlib.h>

#include <algorithm>
#include <climits>

#include "packer/decode.h"

namespace packer {

namespace {

// The "BZh" signature, handed to after_member as the test for a following stream.
bool bzip2_stream(const unsigned char* p, std::size_t n) {
    return n >= 3 && p[0] == 'B' && p[1] == 'Z' && p[2] == 'h';
}

class Bzip2Decoder final : public Decoder {
public:
    explicit Bzip2Decoder(Source& s) : Decoder(s, "bzip2") {}
    ~Bzip2Decoder() override {
        if (live_) BZ2_bzDecompressEnd(&z_);
    }
    // live_ records whether the library stream needs ending, so neither the destructor nor a
    // restart ends it twice.
    bool start() {
        z_ = bz_stream{};
        live_ = BZ2_bzDecompressInit(&z_, 0, 0) == BZ_OK;
        return live_;
    }

    // Each pass gives libbzip2 all buffered input and the remaining output room, both capped to
    // the unsigned range, then takes from the source only the bytes it consumed.
    long long read(unsigned char* out, std::size_t cap) override {
        std::size_t got = 0;
        while (got < cap && !done_) {
            const bool more = src_.fill();
            const std::size_t before = got;
            const std::size_t in = std::min<std::size_t>(src_.avail(), UINT_MAX);
            z_.next_in = reinterpret_cast<char*>(const_cast<unsigned char*>(src_.data()));
            z_.avail_in = static_cast<unsigned>(in);
            z_.next_out = reinterpret_cast<char*>(out + got);
            z_.avail_out = static_cast<unsigned>(std::min<std::size_t>(cap - got, UINT_MAX));
            const unsigned before_out = z_.avail_out;
            const int rc = BZ2_bzDecompress(&z_);
            got += before_out - z_.avail_out;
            src_.take(in - z_.avail_in);
            // The finished stream is ended first. A negative after_member result is an error, 0
            // ends the data, and anything else starts a fresh decoder that fills the rest of
            // `out`.
            if (rc == BZ_STREAM_END) {
                BZ2_bzDecompressEnd(&z_);
                live_ = false;
                const int next = after_member(bzip2_stream);
                if (next < 0) return -1;
                if (next == 0) done_ = true;
                else if (!start()) return fail("Neustart fehlgeschlagen");
                continue;
            }
            if (rc == BZ_DATA_ERROR) return fail("Pruefsumme oder Daten falsch");
            if (rc == BZ_DATA_ERROR_MAGIC) return fail("kein bzip2-Datenstrom");
            if (rc == BZ_MEM_ERROR) return fail("zu wenig Speicher");
            if (rc != BZ_OK) return fail("Fehler " + std::to_string(rc));
            // When the source had nothing more to give and this pass produced no output, the data
            // ended inside a stream.
            if (!more && got == before) return cut();
        }
        return static_cast<long long>(got);
    }

private:
    bz_stream z_{};
    bool live_ = false;
};

}  // namespace

std::unique_ptr<Decoder> make_bzip2_decoder(Source& source, std::string* error) {
    return started<Bzip2Decoder>(source, error);
}

}  // namespace packer
