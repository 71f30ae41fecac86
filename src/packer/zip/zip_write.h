// zip/ holds both directions of ZIP in namespace packer::zip (only the
// writer's entry point keeps the name zipw::write): the writer (this file,
// with its pieces, headers and WinZip AES) and our own checks of archives
// the library reads (the directory, the guard, names, decryption). It may
// include common/ and io/.
//
// This file: writing ZIP archives: files are deflated in 1 MiB pieces on a
// worker pool, optionally encrypted with WinZip AES-256, with ZIP64 records
// where the classic fields are too small.
#pragma once

#include <string>
#include <vector>

#include "packer/common/types.h"
#include "packer/io/input_item.h"

class Sink;

namespace zipw {

// Writes `items` in order into `sink`. `level` is the deflate level (0 or
// less stores everything); a non-empty `password` encrypts every file entry
// (AE-2). `threads` sizes the worker pool; `progress` must not be null.
// Fills ok, cancelled, error ("err.write"), detail and entries. The caller
// commits or discards the sink.
packer::Result write(const std::vector<Item>& items, Sink* sink, int level, const std::string& password,
                     int threads, packer::Progress* progress);

}  // namespace zipw
