// Split sink: the stream cut into volumes, each written as "<name>.part".
#include "writers/sink_split.h"

#include <algorithm>
#include <unistd.h>

namespace sinks {

SplitSink::SplitSink(std::string path, std::uint64_t part_size)
    : path_(std::move(path)), part_size_(part_size) {}

// Output that was neither committed nor discarded is removed.
SplitSink::~SplitSink() {
    if (!finished_) discard();
}

// Nulls every slot so a later pass cannot close a stream twice.
void SplitSink::close_all() {
    for (auto& f : files_) {
        if (f) std::fclose(f);
        f = nullptr;
    }
}

// Removes the .part names of volumes 1..count; files that commit already renamed no longer carry
// that name.
void SplitSink::remove_temporaries(std::size_t count) {
    for (std::size_t i = 1; i <= count; ++i)
        std::remove((part_name(path_, static_cast<int>(i)) + ".part").c_str());
}

bool SplitSink::write(const void* data, std::size_t length) {
    if (length == 0) return true;
    if (finished_) return false;
    const auto* p = static_cast<const unsigned char*>(data);
    while (length > 0) {
        // Volumes open only when a byte lands in them, so output of an exact multiple of
        // part_size_ leaves no empty volume after it. With part_size_ 65536, total_ 65000 and 1000
        // bytes, 536 go to volume 1, and 464 open and fill volume 2.
        const std::uint64_t index = total_ / part_size_;
        while (files_.size() < index + 1) {
            const int number = static_cast<int>(files_.size()) + 1;
            std::FILE* f = std::fopen((part_name(path_, number) + ".part").c_str(), "w+b");
            if (!f) return false;
            files_.push_back(f);
        }
        const std::uint64_t room = part_size_ - total_ % part_size_;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, room));
        if (std::fwrite(p, 1, n, files_[index]) != n) return false;
        total_ += n;
        p += n;
        length -= n;
    }
    return true;
}

std::uint64_t SplitSink::tell() const { return total_; }

bool SplitSink::patch(std::uint64_t offset, const void* data, std::size_t length) {
    if (length == 0) return true;
    if (finished_) return false;
    if (offset > total_ || length > total_ - offset) return false;
    const auto* p = static_cast<const unsigned char*>(data);
    bool ok = true;
    while (length > 0) {
        // A patch may span volumes: offset 65530 with 14 bytes and part_size_ 65536 writes 6 bytes
        // at the end of volume 1 and 8 at the start of volume 2. Each volume is sought back to its
        // end afterwards.
        const std::uint64_t index = offset / part_size_;
        if (index >= files_.size()) return false;
        std::FILE* f = files_[index];
        const std::uint64_t in_volume = offset % part_size_;
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(length, part_size_ - in_volume));
        if (fseeko(f, static_cast<off_t>(in_volume), SEEK_SET) != 0 ||
            std::fwrite(p, 1, n, f) != n) {
            fseeko(f, 0, SEEK_END);
            return false;
        }
        ok = fseeko(f, 0, SEEK_END) == 0;
        if (!ok) return false;
        offset += n;
        p += n;
        length -= n;
    }
    return ok;
}

bool SplitSink::commit(std::vector<std::string>* names) {
    if (finished_) return false;
    bool ok = true;
    for (auto& f : files_) {
        if (std::fflush(f) != 0) ok = false;
        if (fsync(fileno(f)) != 0) ok = false;
        if (std::fclose(f) != 0) ok = false;
        f = nullptr;
    }
    // The null slot only records the count, so the rename loop below covers volume 1.
    if (files_.empty()) {
        // An empty output is still one (empty) volume.
        std::FILE* f = std::fopen((part_name(path_, 1) + ".part").c_str(), "w+b");
        if (!f) {
            ok = false;
        } else {
            if (std::fflush(f) != 0) ok = false;
            if (fsync(fileno(f)) != 0) ok = false;
            if (std::fclose(f) != 0) ok = false;
            files_.push_back(nullptr);
        }
    }
    // Volumes are renamed in order and added to names as they go; on the first failure the
    // remaining temporaries are removed.
    if (ok) {
        for (std::size_t i = 1; i <= files_.size(); ++i) {
            const std::string final_name = part_name(path_, static_cast<int>(i));
            if (std::rename((final_name + ".part").c_str(), final_name.c_str()) != 0) {
                ok = false;
                break;
            }
            if (names) names->push_back(final_name);
        }
    }
    if (!ok) remove_temporaries(files_.size());
    // finished_ is set on both outcomes, so later calls fail and the destructor does not discard.
    finished_ = true;
    return ok;
}

void SplitSink::discard() {
    close_all();
    remove_temporaries(files_.size());
    finished_ = true;
}

}  // namespace sinks
