// The 7z writer: solid LZMA2 streams over all file data (one for machine
// code, behind the x86 branch converter, one for the rest), each
// compressed in large blocks on several threads, followed by the header,
// compressed when it is large.
#pragma once

#include <vector>

#include "packer/common/types.h"
#include "packer/io/sink.h"
#include "packer/io/input_item.h"

namespace sevenz {

// Writes the items as a 7z archive into `sink`; the archive lists them in
// the order their data was packed (folders first, see sevenz_order.h).
// `level` is the LZMA2 preset (clamped to 0..9), `threads` the most worker
// threads wanted; the count actually used, bounded by memory, comes back
// in `threads`.
// Fills ok, cancelled, error, detail, entries and threads. On failure or
// cancel the caller discards the sink; on success it commits it.
// `progress` may be null.
packer::Result write(const std::vector<zipw::Item>& items, Sink& sink, int level, int threads,
                     packer::Progress* progress);

}  // namespace sevenz
