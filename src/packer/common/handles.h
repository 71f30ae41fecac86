// Owners for open files: a C stream and a POSIX file descriptor, each closed
// when its owner goes away.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace packer::common {

struct FileClose {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileClose>;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    // Closes the descriptor held so far and takes over the other one.
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = other.release();
        }
        return *this;
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    // True when the descriptor was open and closed without error.
    bool close() {
        if (fd_ < 0) return false;
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }
    // Hands the descriptor to the caller, who closes it from then on.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace packer::common
