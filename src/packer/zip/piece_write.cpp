// The work a pool thread does for one piece of an entry.
#include <zlib.h>

#include "packer/common/raw_deflate.h"
#include "packer/zip/write_internal.h"

namespace packer::zip {

void compress_piece(const Bytes& in, const Bytes& dict, int level, bool use_deflate, bool last, bool crc,
                    Piece& out) {
    out.length = in.size();
    if (crc) out.crc = static_cast<std::uint32_t>(crc32_z(crc32(0L, Z_NULL, 0), in.data(), in.size()));
    if (!use_deflate) {
        out.out = in;
        return;
    }
    out.ok = pcompress::deflate_piece(in, dict, level, last, out.out);
}

}  // namespace packer::zip
