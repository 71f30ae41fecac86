// xz (one or more streams, each with its integrity check) and the legacy
// .lzma format (no check; the end marker or the stated size ends it).
#include <lzma.h>

#include <algorithm>
#include <cstring>

#include "packer/common/lzma_handle.h"
#include "packer/tar/decode.h"
#include "packer/common/sysinfo.h"

namespace packer::tar {

namespace {

// Generous for any dictionary the tools write, but finite.
constexpr std::uint64_t kMemLimit = std::uint64_t{1} << 30;
// Beyond this the multithreaded decoder goes on with one thread.
constexpr std::uint64_t kThreadingMemLimit = std::uint64_t{512} << 20;

bool xz_stream(const unsigned char* p, std::size_t n) {
    return n >= 6 && std::memcmp(p, "\xFD" "7zXZ\0", 6) == 0;
}
bool nothing_follows(const unsigned char*, std::size_t) { return false; }

const char* lzma_text(lzma_ret rc) {
    switch (rc) {
        case LZMA_DATA_ERROR: return "Daten beschaedigt";
        case LZMA_FORMAT_ERROR: return "Format nicht erkannt";
        case LZMA_OPTIONS_ERROR: return "nicht unterstuetzte Optionen";
        case LZMA_MEM_ERROR: return "zu wenig Speicher";
        case LZMA_MEMLIMIT_ERROR: return "Woerterbuch groesser als erlaubt";
        case LZMA_BUF_ERROR: return "Datenstrom abgeschnitten";
        case LZMA_UNSUPPORTED_CHECK: return "unbekannte Pruefsumme";
        default: return "Fehler";
    }
}

class XzDecoder final : public Decoder {
public:
    XzDecoder(Source& s, bool legacy) : Decoder(s, legacy ? "lzma" : "xz"), legacy_(legacy) {}
    bool start() {
        z_.reset();
        if (legacy_) return lzma_alone_decoder(&z_.strm, kMemLimit) == LZMA_OK;
        // Streams of several blocks (ours, and xz -T's) decode on every core;
        // a single block stays on one thread. Checks are verified either way.
        lzma_mt mt{};
        mt.flags = LZMA_TELL_UNSUPPORTED_CHECK;
        mt.threads = static_cast<std::uint32_t>(std::max(1, sysinfo::cores()));
        mt.timeout = 0;
        mt.memlimit_threading = kThreadingMemLimit;
        mt.memlimit_stop = kMemLimit;
        return lzma_stream_decoder_mt(&z_.strm, &mt) == LZMA_OK;
    }

    long long read(unsigned char* out, std::size_t cap) override {
        std::size_t got = 0;
        while (got < cap && !done_) {
            const bool more = src_.fill();
            const std::size_t before = got;
            z_.strm.next_in = src_.data();
            z_.strm.avail_in = src_.avail();
            z_.strm.next_out = out + got;
            z_.strm.avail_out = cap - got;
            const lzma_ret rc = lzma_code(&z_.strm, LZMA_RUN);
            got = cap - z_.strm.avail_out;
            src_.take(src_.avail() - z_.strm.avail_in);
            if (rc == LZMA_STREAM_END) {
                const int next = after_member(legacy_ ? nothing_follows : xz_stream);
                if (next < 0) return -1;
                if (next == 0) done_ = true;
                else if (!start()) return fail("Neustart fehlgeschlagen");
                continue;
            }
            if (!more && (rc == LZMA_OK || rc == LZMA_BUF_ERROR) && got == before) return cut();
            if (rc != LZMA_OK) return fail(lzma_text(rc));
        }
        return static_cast<long long>(got);
    }

private:
    common::LzmaStream z_;
    bool legacy_;
};

}  // namespace

std::unique_ptr<Decoder> make_xz_decoder(Source& source, bool legacy_lzma, std::string* error) {
    return started<XzDecoder>(source, error, legacy_lzma);
}

}  // namespace packer::tar
