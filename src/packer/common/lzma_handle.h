// An liblzma stream that ends itself: for coders set up and run within one
// function.
#pragma once

#include <lzma.h>

namespace lzmah {

class Stream {
public:
    Stream() = default;
    ~Stream() { lzma_end(&strm); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    lzma_stream strm = LZMA_STREAM_INIT;
};

}  // namespace lzmah
