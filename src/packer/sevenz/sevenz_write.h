// sevenz/ holds both directions of 7z in namespace packer::sevenz (only
// the writer's entry point keeps the name sevenz::write): the writer (this
// file, with its settings, order, blocks and header) and the reading
// helpers the library lacks (the header, AES, x86 and the parallel LZMA2
// view). It may include common/ and io/.
//
// This file: the 7z writer: solid LZMA2 streams over all file data (one for
// machine code, behind the x86 branch converter, one for the rest), each
// compressed in large blocks on several threads, followed by the header,
// compressed when it is large.
#pragma once

#include <vector>

#include "packer/common/types.h"
#include "packer/io/sink.h"
#include "packer/io/input_item.h"

namespace sevenz {

// Writes the items as a 7z archive into `sink`; the archive lists them in
// the order their data was packed (folders first, see order_write.h).
// `level` is the LZMA2 preset (clamped to 0..9), `threads` the most worker
// threads wanted; the count actually used, bounded by memory, comes back
// in `threads`.
// Fills ok, cancelled, error, detail, entries and threads. On failure or
// cancel the caller discards the sink; on success it commits it.
// `progress` may be null.
packer::Result write(const std::vector<zipw::Item>& items, Sink& sink, int level, int threads,
                     packer::Progress* progress);

}  // namespace sevenz
