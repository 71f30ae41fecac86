// Single-file sink: writes a temporary of its own, renamed to path on commit.
#include "packer/io/sink_file.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace packer::io {

FileSink::FileSink(std::string path, std::string part, std::FILE* file)
    : path_(std::move(path)), part_(std::move(part)), file_(file) {}

// After commit or discard, file_ is null and part_ is empty, so the destructor does nothing.
// Otherwise it removes the unfinished temporary.
FileSink::~FileSink() { discard(); }

bool FileSink::write(const void* data, std::size_t length) {
    if (length == 0) return true;
    if (!file_) return false;
    // A short write that leaves errno 0 is recorded with the generic message.
    errno = 0;
    if (std::fwrite(data, 1, length, file_) != length) {
        note_failure(errno);
        return false;
    }
    total_ += length;
    write_behind(file_, total_, writeback_);
    return true;
}

std::uint64_t FileSink::tell() const { return total_; }

bool FileSink::patch(std::uint64_t offset, const void* data, std::size_t length) {
    if (!file_) return false;
    // The bounds check is split into two comparisons, so offset + length can never overflow.
    if (offset > total_ || length > total_ - offset) return false;
    errno = 0;
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0 ||
        std::fwrite(data, 1, length, file_) != length) {
        note_failure(errno);
        // Seeking back to the end lets later writes still append after a failed patch.
        fseeko(file_, 0, SEEK_END);
        return false;
    }
    if (fseeko(file_, 0, SEEK_END) != 0) {
        note_failure(errno);
        return false;
    }
    return true;
}

bool FileSink::commit(std::vector<std::string>* names) {
    if (!file_) return false;  // already committed or discarded
    bool ok = true;
    errno = 0;
    // fsync comes before rename, so the final name appears only once the data is on disk.
    if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) {
        note_failure(errno);
        ok = false;
    }
    errno = 0;
    if (std::fclose(file_) != 0) {
        note_failure(errno);
        ok = false;
    }
    // file_ is cleared whatever the outcome, so a second commit returns false and discard does not
    // close the file twice.
    file_ = nullptr;
    if (ok && std::rename(part_.c_str(), path_.c_str()) != 0) {
        note_failure(errno);
        ok = false;
    }
    if (!ok) {
        // On failure the temporary is removed and any existing file at path_ is left as it was.
        std::remove(part_.c_str());
        part_.clear();
        return false;
    }
    part_.clear();
    if (names) names->push_back(path_);
    return true;
}

void FileSink::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!part_.empty()) std::remove(part_.c_str());
    part_.clear();
}

}  // namespace packer::io
