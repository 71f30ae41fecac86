/*
 * Presents an ordered list of files as one contiguous byte range. open records each file's
 * descriptor, path and starting offset, adding its size to the running total. read_at finds the
 * file holding an offset and reads across file boundaries with positioned reads, so no call
 * depends on a shared file position.
 */
#include "packer/io/volumes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace packer {

// Each file starts at the total of the sizes before it: files of 100 and 50 bytes start at 0 and
// 100, and size_ becomes 150.
bool VolumeSet::open(const std::vector<std::string>& paths, std::string* error) {
    for (const auto& p : paths) {
        common::Fd fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st {};
        if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            // When the descriptor opened but fstat failed or the file is not regular, the message
            // is EISDIR for a directory and EINVAL otherwise.
            const int code = !fd.ok() ? errno : (S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
            if (error) *error = p + ": " + std::strerror(code);
            return false;
        }
        fds_.push_back(std::move(fd));
        paths_.push_back(p);
        starts_.push_back(size_);
        size_ += static_cast<std::uint64_t>(st.st_size);
    }
    return true;
}

long long VolumeSet::read_at(std::uint64_t offset, void* buffer, std::size_t length) const {
    if (offset >= size_ || length == 0) return 0;
    // The volume holding `offset`: the last one starting at or before it.
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    std::size_t i = static_cast<std::size_t>(it - starts_.begin()) - 1;
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t got = 0;
    // Take a read of 30 bytes at offset 90 from volumes of 100 and 50 bytes: it reads 10 bytes
    // from the first. With offset now at 100 it steps to the second and reads 20 from its start.
    // Empty volumes are stepped over the same way.
    while (got < length && i < fds_.size()) {
        const std::uint64_t end = i + 1 < starts_.size() ? starts_[i + 1] : size_;
        if (offset >= end) {
            ++i;
            continue;
        }
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length - got, end - offset));
        const ssize_t n = ::pread(fds_[i].get(), out + got, want, static_cast<off_t>(offset - starts_[i]));
        if (n < 0) {
            // An interrupted read is retried with the same volume and offset.
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;  // the file shrank since it was opened
        got += static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return static_cast<long long>(got);
}

}  // namespace packer
