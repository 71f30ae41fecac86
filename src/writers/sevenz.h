// The 7z writer: one solid LZMA2 stream over all file data, compressed in
// large independent blocks on several threads, followed by a plain header.
#pragma once

#include <vector>

#include "packer/types.h"
#include "writers/sink.h"
#include "writers/zip_item.h"

namespace sevenz {

// Writes the items (in order) as a 7z archive into `sink`. `level` is the
// LZMA2 preset (clamped to 0..9), `threads` the most worker threads wanted;
// the count actually used, bounded by memory, comes back in `threads`.
// Fills ok, cancelled, error, detail, entries and threads. On failure or
// cancel the caller discards the sink; on success it commits it.
// `progress` may be null.
packer::Result write(const std::vector<zipw::Item>& items, Sink& sink, int level, int threads,
                     packer::Progress* progress);

}  // namespace sevenz
