// tar/ holds the tar family in namespace packer::tar: the writer (this
// file) with our own compressing streams below it (pstream*.cpp, the
// pcompress::Stream family) and the decoders that read compressed tar
// ahead of the library (decode*.cpp). It may include common/, io/ and
// bzip2/ (the bzip2 streams).
//
// This file: writing the tar family: the library writes the tar (pax
// restricted) and our own compressing streams (pstream.h) sit underneath it.
#pragma once

#include <vector>

#include "packer/common/types.h"
#include "packer/io/collect.h"

class Sink;

namespace packer::tar {

// Writes a tar, tar.gz, tar.xz, tar.zst, tar.bz2 or tar.lz4 stream of the
// items into the sink. Fills entries, threads, cancelled, error and detail;
// false on failure or cancel (the caller discards the sink).
bool write_tar(const std::vector<io::Item>& items, Sink& sink, Format format, int level,
               int threads, Progress& progress, Result& result);

}  // namespace packer::tar
