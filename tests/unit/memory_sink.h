// A sink that keeps everything in memory, for the tests of the writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packer/io/sink.h"

namespace testutil {

// Refuses the write that would pass `fail_at` bytes; patches in place;
// a discard drops what was written.
class MemorySink final : public Sink {
public:
    explicit MemorySink(std::uint64_t fail_at = UINT64_MAX) : fail_at_(fail_at) {}
    bool write(const void* data, std::size_t length) override {
        if (bytes.size() + length > fail_at_) return false;
        bytes.append(static_cast<const char*>(data), length);
        ++writes;
        return true;
    }
    std::uint64_t tell() const override { return bytes.size(); }
    bool patch(std::uint64_t offset, const void* data, std::size_t length) override {
        if (offset > bytes.size() || length > bytes.size() - offset) return false;
        bytes.replace(offset, length, static_cast<const char*>(data), length);
        return true;
    }
    bool commit(std::vector<std::string>*) override { return true; }
    void discard() override { bytes.clear(); }

    std::string bytes;
    int writes = 0;

private:
    std::uint64_t fail_at_;
};

}  // namespace testutil
