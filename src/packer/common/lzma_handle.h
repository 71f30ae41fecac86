// An liblzma stream that ends itself: for coders set up and run within one
// function, and as the member of a longer-lived coder.
#pragma once

#include <lzma.h>

namespace packer::common {

class LzmaStream {
public:
    LzmaStream() = default;
    ~LzmaStream() { lzma_end(&strm); }
    LzmaStream(const LzmaStream&) = delete;
    LzmaStream& operator=(const LzmaStream&) = delete;
    // Ends the coder and leaves the stream ready for the next one.
    void reset() {
        lzma_end(&strm);
        strm = LZMA_STREAM_INIT;
    }
    lzma_stream strm = LZMA_STREAM_INIT;
};

}  // namespace packer::common
