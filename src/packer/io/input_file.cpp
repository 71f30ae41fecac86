/*
 * Opens inputs by path and reads them with plain POSIX calls. The type check is made on the open
 * descriptor itself, and the Fd handle closes it on every early return; release passes ownership
 * only for a regular file. Interrupted reads are retried.
 */
#include "packer/io/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "packer/common/handles.h"

namespace packer::io {

int open_regular(const std::string& path, int& error) {
    error = 0;
    common::Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.ok()) {
        error = errno;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        error = errno;
        return -1;
    }
    // Here error stays 0, which marks "not regular" as distinct from a failed open.
    if (!S_ISREG(st.st_mode)) return -1;
    return fd.release();
}

std::size_t read_full(int fd, unsigned char* buffer, std::size_t size, int& error) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n < 0) error = errno;
            break;
        }
    }
    return got;
}

}  // namespace packer::io
