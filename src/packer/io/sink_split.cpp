// Split sink: the stream cut into volumes, each written to a temporary of its
// own beside its final name.
#include "packer/io/sink_split.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace packer::io {

SplitSink::SplitSink(std::string path, std::uint64_t part_size)
    : path_(std::move(path)), part_size_(part_size) {}

SplitSink::~SplitSink() {
    if (!finished_) discard();
}

bool SplitSink::open_volume() {
    std::string name;
    std::FILE* f = create_temporary(part_name(path_, static_cast<int>(files_.size()) + 1), &name);
    if (!f) {
        note_failure(errno);
        return false;
    }
    files_.push_back(f);
    temporaries_.push_back(std::move(name));
    return true;
}

void SplitSink::close_all() {
    for (auto& f : files_) {
        if (f) std::fclose(f);
        f = nullptr;
    }
}

void SplitSink::remove_temporaries() {
    for (const auto& name : temporaries_) std::remove(name.c_str());
    temporaries_.clear();
}

bool SplitSink::write(const void* data, std::size_t length) {
    if (length == 0) return true;
    if (finished_) return false;
    const auto* p = static_cast<const unsigned char*>(data);
    while (length > 0) {
        const std::uint64_t index = total_ / part_size_;
        while (files_.size() < index + 1)
            if (!open_volume()) return false;
        const std::uint64_t room = part_size_ - total_ % part_size_;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, room));
        errno = 0;
        if (std::fwrite(p, 1, n, files_[index]) != n) {
            note_failure(errno);
            return false;
        }
        total_ += n;
        p += n;
        length -= n;
        // A new volume starts its own write-behind.
        if (total_ % part_size_ == 0)
            writeback_ = Writeback{};
        else
            write_behind(files_[index], total_ % part_size_, writeback_);
    }
    return true;
}

std::uint64_t SplitSink::tell() const { return total_; }

bool SplitSink::patch(std::uint64_t offset, const void* data, std::size_t length) {
    if (length == 0) return true;
    if (finished_) return false;
    if (offset > total_ || length > total_ - offset) return false;
    const auto* p = static_cast<const unsigned char*>(data);
    while (length > 0) {
        const std::uint64_t index = offset / part_size_;
        if (index >= files_.size()) return false;
        std::FILE* f = files_[index];
        const std::uint64_t in_volume = offset % part_size_;
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(length, part_size_ - in_volume));
        errno = 0;
        if (fseeko(f, static_cast<off_t>(in_volume), SEEK_SET) != 0 ||
            std::fwrite(p, 1, n, f) != n) {
            note_failure(errno);
            fseeko(f, 0, SEEK_END);
            return false;
        }
        if (fseeko(f, 0, SEEK_END) != 0) {
            note_failure(errno);
            return false;
        }
        offset += n;
        p += n;
        length -= n;
    }
    return true;
}

bool SplitSink::commit(std::vector<std::string>* names) {
    if (finished_) return false;
    finished_ = true;
    // An empty output is still one (empty) volume.
    bool ok = !files_.empty() || open_volume();
    for (auto& f : files_) {
        errno = 0;
        if (std::fflush(f) != 0 || fsync(fileno(f)) != 0) {
            note_failure(errno);
            ok = false;
        }
        errno = 0;
        if (std::fclose(f) != 0) {
            note_failure(errno);
            ok = false;
        }
        f = nullptr;
    }
    // Everything fit into the first volume: a set of one is just the
    // archive, under its plain name (replacing a file of that name, as a
    // single-file output would, and the volumes of an earlier set).
    if (ok && temporaries_.size() == 1) {
        if (std::rename(temporaries_.front().c_str(), path_.c_str()) != 0) {
            note_failure(errno);
            remove_temporaries();
            return false;
        }
        temporaries_.clear();
        // An earlier set under this name is replaced by the archive too.
        remove_stale_volumes(path_, 1);
        if (names) names->push_back(path_);
        return true;
    }
    std::vector<std::string> published;
    for (std::size_t i = 0; ok && i < temporaries_.size(); ++i) {
        const std::string final_name = part_name(path_, static_cast<int>(i) + 1);
        if (std::rename(temporaries_[i].c_str(), final_name.c_str()) != 0) {
            note_failure(errno);
            ok = false;
            break;
        }
        published.push_back(final_name);
    }
    if (!ok) {
        // The volumes already renamed would form a broken set: take them back.
        for (const auto& name : published) std::remove(name.c_str());
        remove_temporaries();
        return false;
    }
    temporaries_.clear();
    // Volumes of an earlier, longer set under this name would be read as
    // part of this one.
    remove_stale_volumes(path_, static_cast<int>(published.size()) + 1);
    if (names) names->insert(names->end(), published.begin(), published.end());
    return true;
}

void SplitSink::discard() {
    close_all();
    remove_temporaries();
    finished_ = true;
}

}  // namespace packer::io
