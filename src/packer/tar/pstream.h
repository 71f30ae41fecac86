// Compressing output streams for the tar family: the data is cut into chunks
// that are compressed on several threads and written to a sink in order
// (zstd and xz: one stream, compressed by the library's own workers).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class Sink;

namespace pcompress {

enum class Kind : std::int32_t {
    Gzip = 0,   // one gzip member; pieces continue one deflate stream
    Bzip2 = 1,  // concatenated bzip2 streams
    Lz4 = 2,    // concatenated LZ4 frames
    Zstd = 3,   // one zstd frame with a content checksum
    Xz = 4,     // one xz stream of independent blocks, CRC64 checks
};

class Stream {
public:
    virtual ~Stream() = default;
    // Takes the bytes; false once anything failed.
    virtual bool write(const void* data, std::size_t length) = 0;
    // Compresses and writes everything still pending (and the gzip trailer).
    // Call exactly once. A stream destroyed without close() writes nothing
    // more to the sink.
    virtual bool close() = 0;

    // `observer` hears, on the writing thread inside write() and close(),
    // how many input bytes the encoders have worked through so far (xz and
    // zstd: compressed by the library's workers; the chunked kinds: chunks
    // whose output has reached the sink). It reaches everything written
    // only while close() ends the stream.
    void watch(std::function<void(std::uint64_t)> observer) { observer_ = std::move(observer); }

protected:
    void report_encoded(std::uint64_t bytes) {
        if (observer_) observer_(bytes);
    }

private:
    std::function<void(std::uint64_t)> observer_;
};

// A stream writing into `sink` (not owned; it must outlive the stream), or
// none for an unknown kind. `threads` below 1 counts as 1. A set `cancel`
// (not owned) makes an xz write that waits for busy workers give up (false)
// within a fraction of a second.
std::unique_ptr<Stream> open(Kind kind, Sink* sink, int level, int threads,
                             const std::atomic<bool>* cancel = nullptr);

}  // namespace pcompress
