// The volumes of a split set (or one plain file) read as one byte range:
// sequential reads for the library and positioned reads for our own parsers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "packer/common/handles.h"

namespace packer {

class VolumeSet {
public:
    VolumeSet() = default;
    VolumeSet(const VolumeSet&) = delete;
    VolumeSet& operator=(const VolumeSet&) = delete;

    // Opens every file for reading (links followed; each must be a regular
    // file); false with the path and the system's message otherwise.
    bool open(const std::vector<std::string>& paths, std::string* error);

    std::uint64_t size() const { return size_; }
    const std::vector<std::string>& paths() const { return paths_; }

    // Reads up to `length` bytes at `offset` of the joined range; the number
    // read (0 at the end), or -1 with errno set on a read error.
    long long read_at(std::uint64_t offset, void* buffer, std::size_t length) const;

private:
    std::vector<std::string> paths_;
    std::vector<common::Fd> fds_;
    std::vector<std::uint64_t> starts_;  // offset of each volume in the range
    std::uint64_t size_ = 0;
};

}  // namespace packer
