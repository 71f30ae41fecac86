// Engine-internal: a compressed tar's decompression on a thread of its own,
// a few blocks ahead of the tar reader, so decoding overlaps with parsing
// and writing the entries. Everything the decoder checks is still checked;
// its first failure reaches the reader in stream order, after every block
// decoded before it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "packer/tar/decode.h"

namespace packer::tar {

class DecodeAhead {
public:
    // Takes over the source and the decoder reading from it. The thread
    // starts with the first call of next().
    DecodeAhead(std::unique_ptr<Source> source, std::unique_ptr<Decoder> decoder);
    // Stops the thread (it finishes the block at hand) and joins it.
    ~DecodeAhead();
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // The next decoded block: its size with *data pointing at it (valid until
    // the next call), 0 after the clean end, -1 on damage (message()).
    long long next(const unsigned char** data);
    const std::string& message() const { return message_; }
    // Compressed bytes taken from the files so far.
    std::uint64_t consumed() const { return consumed_.load(std::memory_order_relaxed); }

private:
    struct Piece {
        std::vector<unsigned char> bytes;
        long long n = 0;  // as Decoder::read
    };

    void run();

    std::unique_ptr<Source> source_;
    std::unique_ptr<Decoder> decoder_;
    std::atomic<std::uint64_t> consumed_{0};
    std::string message_;

    std::mutex m_;
    std::condition_variable changed_;
    std::deque<Piece> ready_;            // decoded, in order
    std::vector<std::vector<unsigned char>> spare_;  // empty buffers for the thread
    std::vector<unsigned char> current_;  // the block last handed out
    bool stop_ = false;
    bool inline_ = false;  // no thread could be started: next() decodes itself
    std::thread thread_;
};

}  // namespace packer::tar
