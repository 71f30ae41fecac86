// One piece of a raw deflate stream, primed with the data before it, so that
// pieces compressed in parallel join into one stream (gzip and ZIP alike).
#pragma once

#include <vector>

namespace pcompress {

// Deflates `in` with `dict` as preset dictionary. A piece that is not the last
// ends with a sync flush (byte-aligned, stream open); the last one finishes
// the stream. False (and `out` empty) when zlib fails.
bool deflate_piece(const std::vector<unsigned char>& in, const std::vector<unsigned char>& dict, int level,
                   bool last, std::vector<unsigned char>& out);

}  // namespace pcompress
