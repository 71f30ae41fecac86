// Compressing one block of the 7z writer's solid stream.
#pragma once

#include <lzma.h>

#include <atomic>

#include "packer/sevenz/header_write.h"

namespace packer::sevenz {

// Compresses `in` into `out` as one complete raw LZMA2 stream, ending in its
// end marker 0x00. False when the encoder fails, or when `cancel` (may be
// null) becomes set, so that an abandoned archive does not keep the workers
// busy.
bool compress_block(const Bytes& in, const lzma_options_lzma& options, const std::atomic<bool>* cancel,
                    Bytes& out);

}  // namespace packer::sevenz
