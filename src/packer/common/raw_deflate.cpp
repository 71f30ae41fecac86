#include "packer/common/raw_deflate.h"

#include <zlib.h>

namespace pcompress {

bool deflate_piece(const std::vector<unsigned char>& in, const std::vector<unsigned char>& dict, int level,
                   bool last, std::vector<unsigned char>& out) {
    out.clear();
    z_stream z{};
    // Memory level 8 (zlib's default): on mixed data about 5 % less work
    // than 9 for slightly smaller output, as the pieces are only 1 MiB.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    if (!dict.empty() && deflateSetDictionary(&z, dict.data(), static_cast<uInt>(dict.size())) != Z_OK) {
        deflateEnd(&z);
        return false;
    }
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())) + 64);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool good = z.avail_in == 0 && (last ? rc == Z_STREAM_END : rc == Z_OK);
    out.resize(good ? out.size() - z.avail_out : 0);
    deflateEnd(&z);
    return good;
}

}  // namespace pcompress
