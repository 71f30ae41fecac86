// Opening sinks, volume names and recognition of split sets.
#include "packer/io/sink.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "packer/io/sink_file.h"
#include "packer/io/sink_split.h"

namespace {

// This is the smallest volume size Sink::open accepts for split output.
constexpr std::uint64_t kMinPartSize = 65536;
// After this many taken names, create_temporary gives up with EEXIST.
constexpr int kMaxTemporaryTries = 1000;

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::unique_ptr<Sink> Sink::open(const std::string& path, std::uint64_t split_bytes,
                                 std::string* error) {
    if (split_bytes == 0) {
        std::string part;
        // The single-file temporary is created right away, so a failure is reported here with its
        // system message.
        std::FILE* f = create_temporary(path, &part);
        if (!f) {
            if (error) *error = std::strerror(errno);
            return nullptr;
        }
        return std::make_unique<packer::io::FileSink>(path, std::move(part), f);
    }
    if (split_bytes < kMinPartSize) {
        if (error) *error = "Teilgroesse zu klein";
        return nullptr;
    }
    // No file is created yet: SplitSink opens each volume only when a write reaches it.
    return std::make_unique<packer::io::SplitSink>(path, split_bytes);
}

void Sink::note_failure(int error_number) {
    if (failure_.empty())
        failure_ = error_number != 0 ? std::strerror(error_number) : "Schreibfehler";
}

std::FILE* create_temporary(const std::string& final_name, std::string* chosen) {
    for (int n = 0; n < kMaxTemporaryTries; ++n) {
        const std::string name =
            n == 0 ? final_name + ".part" : final_name + "." + std::to_string(n) + ".part";
        // O_EXCL with O_NOFOLLOW fails on any existing name, including a link, so no other file is
        // truncated or written through. The 0666 mode is reduced by the umask.
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // someone else's file or link: leave it be
            return nullptr;
        }
        std::FILE* f = ::fdopen(fd, "w+b");
        if (!f) {
            // errno is saved because close and unlink may overwrite it.
            const int e = errno;
            ::close(fd);
            ::unlink(name.c_str());
            errno = e;
            return nullptr;
        }
        if (chosen) *chosen = name;
        return f;
    }
    errno = EEXIST;
    return nullptr;
}

void write_behind(std::FILE* file, std::uint64_t end, Writeback& w) {
    constexpr std::uint64_t kWindow = 16u << 20;
    // With a 16 MiB window and started 0, end 20 MiB schedules 0 to 20 MiB with nothing to wait
    // for, and started becomes 20 MiB. Once end reaches 36 MiB, 20 to 36 MiB is scheduled, 0 to 20
    // MiB is waited for, and settled becomes 20 MiB.
    if (end < w.started + kWindow) return;
    // Errors are no failure here (a file system may not take the hint);
    // the sync at commit still has the last word.
    if (std::fflush(file) != 0) return;
    const int fd = fileno(file);
    ::sync_file_range(fd, static_cast<off_t>(w.started), static_cast<off_t>(end - w.started), SYNC_FILE_RANGE_WRITE);
    if (w.started > w.settled)
        ::sync_file_range(fd, static_cast<off_t>(w.settled), static_cast<off_t>(w.started - w.settled),
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    w.settled = w.started;
    w.started = end;
}

void remove_stale_volumes(const std::string& base, int first) {
    // Volumes are numbered from 001. The loop stops at the first name that is missing, a link or
    // not a regular file.
    for (int n = std::max(first, 1); n <= 999; ++n) {
        const std::string name = part_name(base, n);
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) break;
        ::unlink(name.c_str());
    }
}

std::string part_name(const std::string& base, int n) {
    char number[16];
    // part_name("x.zip", 7) gives "x.zip.007".
    std::snprintf(number, sizeof number, "%03d", n);
    return base + "." + number;
}

bool split_parts(const std::string& path, std::vector<std::string>* parts, std::string* base) {
    const std::size_t len = path.size();
    // The name needs a non-empty base followed by ".NNN": "a.002" passes with base "a". Whichever
    // member is given, the set is listed from 001, and it is false when 001 is not a regular file.
    if (len <= 4 || path[len - 4] != '.') return false;
    for (std::size_t i = len - 3; i < len; ++i)
        if (path[i] < '0' || path[i] > '9') return false;
    const std::string set_base = path.substr(0, len - 4);
    std::vector<std::string> found;
    for (int n = 1; n <= 999; ++n) {
        std::string name = part_name(set_base, n);
        if (!is_regular_file(name)) break;
        found.push_back(std::move(name));
    }
    if (found.empty()) return false;
    if (parts) *parts = std::move(found);
    if (base) *base = set_base;
    return true;
}
