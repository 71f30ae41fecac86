// Opening sinks, volume names and recognition of split sets.
#include "writers/sink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "writers/sink_file.h"
#include "writers/sink_split.h"

namespace {

constexpr std::uint64_t kMinPartSize = 65536;

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Split 0 opens path.part for reading and writing, truncating any old one, and hands it to a
// FileSink. Split sizes below 65536 are refused. Otherwise SplitSink creates its volume files
// itself as data arrives.
std::unique_ptr<Sink> Sink::open(const std::string& path, std::uint64_t split_bytes,
                                 std::string* error) {
    if (split_bytes == 0) {
        std::FILE* f = std::fopen((path + ".part").c_str(), "w+b");
        if (!f) {
            if (error) *error = std::strerror(errno);
            return nullptr;
        }
        return std::make_unique<sinks::FileSink>(path, f);
    }
    if (split_bytes < kMinPartSize) {
        if (error) *error = "Teilgroesse zu klein";
        return nullptr;
    }
    return std::make_unique<sinks::SplitSink>(path, split_bytes);
}

std::string part_name(const std::string& base, int n) {
    char number[16];
    // At least three digits: 7 gives base.007, 1000 gives base.1000.
    std::snprintf(number, sizeof number, "%03d", n);
    return base + "." + number;
}

// The name must end in a dot and three digits, so a.7z.002 gives the base a.7z. Volumes are probed
// from 001 upward, and the set ends at the first missing or non-regular one. The given volume's
// own number is not checked against the list.
bool split_parts(const std::string& path, std::vector<std::string>* parts, std::string* base) {
    const std::size_t len = path.size();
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
