/*
 * Recognises a tar's compression from its first bytes, names it, and builds the matching decoder.
 * Source is the one reader of compressed bytes: it reads the volume set front to back into a
 * buffer that grows on demand. Decoders consume it through peek, data and take. Decoder's helpers
 * turn read errors, cut streams and trailing data into one message prefixed with the decoder's
 * name. At the end of each member, after_member tells whether another member follows, only zeros
 * remain, or the stream is damaged.
 */
#include "packer/tar/decode.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "packer/io/volumes.h"

namespace packer::tar {

namespace {

// Starting buffer size; peek enlarges the buffer when a caller needs more than this at once.
constexpr std::size_t kInputBlock = 1024 * 1024;

std::uint32_t le32(const unsigned char* p) {
    // The top byte is widened before shifting, since shifting an int byte of 0x80 or more by 24
    // would overflow int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The header of a legacy .lzma file carries no signature, only values that
// must be sane: the properties byte, a dictionary size that the tools write
// (2^n or 2^n + 2^(n-1)), an unknown or plausible size, and the range
// coder's first byte, which is always zero.
bool lzma_alone(const unsigned char* p, std::size_t n) {
    // The properties byte holds lc, lp and pb (below 9, 5 and 5), so 225 and up is invalid. Byte
    // 13 is the first byte after the 13-byte header.
    if (n < 14 || p[0] >= 9 * 5 * 5 || p[13] != 0) return false;
    const std::uint32_t dict = le32(p + 1);
    if (dict < 4096) return false;
    // Isolates the lowest set bit. For 0x300000, low is 0x100000 and low + 2*low matches, so it
    // passes; 0x500000 fails.
    const std::uint32_t low = dict & (~dict + 1);
    if (dict != low && dict != low + (low << 1)) return false;
    std::uint64_t size = 0;
    // Bytes 5 to 12 hold the little-endian uncompressed size. All ones means unknown; anything
    // else must stay under 2^42.
    for (int i = 12; i >= 5; --i) size = (size << 8) | p[i];
    return size == ~std::uint64_t{0} || size < (std::uint64_t{1} << 42);
}

}  // namespace

Packing detect_packing(const unsigned char* p, std::size_t n) {
    if (n >= 2 && p[0] == 0x1F && p[1] == 0x8B) return Packing::Gzip;
    if (n >= 4 && p[0] == 'B' && p[1] == 'Z' && p[2] == 'h' && p[3] >= '1' && p[3] <= '9') return Packing::Bzip2;
    if (n >= 6 && std::memcmp(p, "\xFD" "7zXZ\0", 6) == 0) return Packing::Xz;
    if (n >= 4 && std::memcmp(p, "\x28\xB5\x2F\xFD", 4) == 0) return Packing::Zstd;
    if (n >= 4 && std::memcmp(p, "\x04\x22\x4D\x18", 4) == 0) return Packing::Lz4;
    // Skippable frames belong to both zstd and LZ4: the first real frame decides.
    std::size_t at = 0;
    // Each frame is an 8-byte header (magic, 32-bit length) plus payload. For example, at 0 with
    // length 16, the next frame starts at 24. If the head ends inside skipped data, zstd is
    // assumed.
    while (skippable_frame(p + at, n - at) && n - at >= 8) {
        const std::uint64_t next = at + 8 + static_cast<std::uint64_t>(le32(p + at + 4));
        if (next >= n) return Packing::Zstd;
        at = static_cast<std::size_t>(next);
    }
    if (at > 0) {
        if (n - at >= 4 && std::memcmp(p + at, "\x04\x22\x4D\x18", 4) == 0) return Packing::Lz4;
        return Packing::Zstd;
    }
    if (lzma_alone(p, n)) return Packing::Lzma;
    return Packing::None;
}

const char* packing_label(Packing p) {
    switch (p) {
        case Packing::Gzip: return "TAR.GZ";
        case Packing::Bzip2: return "TAR.BZ2";
        case Packing::Xz: return "TAR.XZ";
        case Packing::Lzma: return "TAR.LZMA";
        case Packing::Zstd: return "TAR.ZST";
        case Packing::Lz4: return "TAR.LZ4";
        case Packing::None: break;
    }
    return "TAR";
}

Source::Source(const VolumeSet& volumes) : volumes_(volumes), buf_(kInputBlock) {}

std::size_t Source::peek(std::size_t n) {
    if (avail() >= n) return avail();
    if (!error_.empty()) return 0;
    // Moves the unread bytes to the front so the whole buffer is free for the rest of `n`.
    if (at_ > 0) {
        std::memmove(buf_.data(), buf_.data() + at_, avail());
        end_ -= at_;
        at_ = 0;
    }
    if (buf_.size() < n) buf_.resize(n);
    while (end_ < n) {
        const long long got = volumes_.read_at(read_, buf_.data() + end_, buf_.size() - end_);
        if (got < 0) {
            // After this, peek returns 0 on every call, so the end and a failure look alike until
            // error() is checked.
            error_ = std::strerror(errno);
            return 0;
        }
        if (got == 0) break;
        end_ += static_cast<std::size_t>(got);
        read_ += static_cast<std::uint64_t>(got);
    }
    return avail();
}

bool Source::rest_is_zero() {
    while (fill()) {
        const unsigned char* p = data();
        // Each checked block is taken, so on true the Source is at the end.
        if (std::any_of(p, p + avail(), [](unsigned char c) { return c != 0; })) return false;
        take(avail());
    }
    return error_.empty();
}

int Decoder::after_member(bool (*starts)(const unsigned char* p, std::size_t n)) {
    // Fewer than 8 bytes may come back near the end, and `starts` gets that shorter count.
    const std::size_t n = src_.peek(8);
    if (n == 0) {
        if (!src_.error().empty()) return static_cast<int>(fail(src_.error()));
        return 0;
    }
    if (starts(src_.data(), n)) return 1;
    if (src_.rest_is_zero()) return 0;
    if (!src_.error().empty()) return static_cast<int>(fail(src_.error()));
    return static_cast<int>(fail("fremde Daten nach dem Ende des Datenstroms"));
}

long long Decoder::fail(const std::string& what) {
    message_ = std::string(name_) + ": " + what;
    return -1;
}

long long Decoder::cut() {
    // A failed read also ends the input, so the read error is preferred over reporting a cut.
    if (!src_.error().empty()) return fail(src_.error());
    return fail("Datenstrom abgeschnitten");
}

std::unique_ptr<Decoder> make_decoder(Packing p, Source& source, std::string* error) {
    switch (p) {
        case Packing::Gzip: return make_gzip_decoder(source, error);
        case Packing::Bzip2: return make_bzip2_decoder(source, error);
        case Packing::Xz: return make_xz_decoder(source, false, error);
        // The legacy .lzma format goes through the xz decoder with its legacy flag set.
        case Packing::Lzma: return make_xz_decoder(source, true, error);
        case Packing::Zstd: return make_zstd_decoder(source, error);
        case Packing::Lz4: return make_lz4_decoder(source, error);
        case Packing::None: break;
    }
    if (error) *error = "keine Kompression";
    return nullptr;
}

bool skippable_frame(const unsigned char* p, std::size_t n) {
    // Only the low nibble of the first byte may vary, giving magics 0x50 to 0x5F.
    return n >= 4 && (p[0] & 0xF0) == 0x50 && p[1] == 0x2A && p[2] == 0x4D && p[3] == 0x18;
}

}  // namespace packer::tar
