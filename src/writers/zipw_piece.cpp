// The work a pool thread does for one piece of an entry.
#include <zlib.h>

#include "writers/zipw_internal.h"

namespace zipw::detail {

// Fills out for one piece: the length and CRC-32 of the raw bytes, then either those bytes
// unchanged or one raw deflate run primed with dict.
void compress_piece(const Bytes& in, const Bytes& dict, int level, bool use_deflate, bool last, Piece& out) {
    out.length = in.size();
    // The CRC covers the uncompressed input in both modes.
    out.crc = static_cast<std::uint32_t>(crc32_z(crc32(0L, Z_NULL, 0), in.data(), in.size()));
    if (!use_deflate) {
        out.out = in;
        return;
    }
    z_stream z{};
    // Window bits of -15 give raw deflate, with no zlib header or trailer.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        out.ok = false;
        return;
    }
    if (!dict.empty() && deflateSetDictionary(&z, dict.data(), static_cast<uInt>(dict.size())) != Z_OK) {
        deflateEnd(&z);
        out.ok = false;
        return;
    }
    out.out.resize(deflateBound(&z, static_cast<uLong>(in.size())) + 64);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.out.data();
    z.avail_out = static_cast<uInt>(out.out.size());
    // One call must do all the work. A sync flush ends a middle piece on a byte boundary so that
    // pieces can be joined, and Z_FINISH closes the stream.
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    out.ok = z.avail_in == 0 && (last ? rc == Z_STREAM_END : rc == Z_OK);
    // A failed piece keeps no output bytes.
    out.out.resize(out.ok ? out.out.size() - z.avail_out : 0);
    deflateEnd(&z);
}

}  // namespace zipw::detail
