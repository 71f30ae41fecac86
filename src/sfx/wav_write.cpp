// Writing one file completely or not at all.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sfx/wav.h"

namespace sfx {

namespace {

std::string reason(int err) { return std::strerror(err); }

}  // namespace

bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string tmp = dir + "." + base + "." + std::to_string(getpid()) + ".tmp";
    auto fail = [&](int err, bool remove_tmp) {
        if (remove_tmp) unlink(tmp.c_str());
        if (error) *error = path + ": " + reason(err);
        return false;
    };
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return fail(errno, false);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            const int err = w < 0 ? errno : ENOSPC;
            close(fd);
            return fail(err, true);
        }
        done += static_cast<std::size_t>(w);
    }
    if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        const int err = errno;
        close(fd);
        return fail(err, true);
    }
    if (close(fd) != 0) return fail(errno, true);
    if (rename(tmp.c_str(), path.c_str()) != 0) return fail(errno, true);
    return true;
}

}  // namespace sfx
