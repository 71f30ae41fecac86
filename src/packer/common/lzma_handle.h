// An liblzma stream that ends itself: for coders set up and run within one
// function.
#pragma once

#include <lzma.h>

namespace packer::common {

class LzmaStream {
public:
    LzmaStream() = default;
    ~LzmaStream() { lzma_end(&strm); }
    LzmaStream(const LzmaStream&) = delete;
    LzmaStream& operator=(const LzmaStream&) = delete;
    lzma_stream strm = LZMA_STREAM_INIT;
};

}  // namespace packer::common
