// Single-file sink: writes path + ".part", renamed to path on commit.
#include "writers/sink_file.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace sinks {

FileSink::FileSink(std::string path, std::FILE* file) : path_(std::move(path)), file_(file) {}

// Still open means neither committed nor discarded, so the temporary file is dropped.
FileSink::~FileSink() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
        std::remove((path_ + ".part").c_str());
    }
}

bool FileSink::write(const void* data, std::size_t length) {
    if (length == 0) return true;
    if (!file_) return false;
    if (std::fwrite(data, 1, length, file_) != length) return false;
    total_ += length;
    return true;
}

std::uint64_t FileSink::tell() const { return total_; }

// The range must lie inside the bytes written, and the check uses a subtraction so offset plus
// length cannot overflow: with 100 bytes written, offset 90 and length 20 fail because 20 exceeds
// 10. Seeking back to the end keeps the next write() appending.
bool FileSink::patch(std::uint64_t offset, const void* data, std::size_t length) {
    if (!file_) return false;
    if (offset > total_ || length > total_ - offset) return false;
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0 ||
        std::fwrite(data, 1, length, file_) != length) {
        fseeko(file_, 0, SEEK_END);
        return false;
    }
    return fseeko(file_, 0, SEEK_END) == 0;
}

bool FileSink::commit(std::vector<std::string>* names) {
    const std::string part = path_ + ".part";
    if (file_) {
        bool ok = std::fflush(file_) == 0;
        // All three steps run even after one fails, so the stream is always closed; file_ goes
        // null so a second commit fails.
        ok = (fsync(fileno(file_)) == 0) && ok;
        ok = (std::fclose(file_) == 0) && ok;
        file_ = nullptr;
        if (!ok) {
            std::remove(part.c_str());
            return false;
        }
    } else {
        return false;  // already committed or discarded
    }
    if (std::rename(part.c_str(), path_.c_str()) != 0) {
        std::remove(part.c_str());
        return false;
    }
    if (names) names->push_back(path_);
    return true;
}

// Only the .part name is removed, so a committed file stays in place.
void FileSink::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    std::remove((path_ + ".part").c_str());
}

}  // namespace sinks
