// The ZIP writer's producer: reads the inputs, queues one job per piece of
// data on the ordered pool (the first also writes the entry's local header,
// the last finishes it), and writes the central directory.
#include "writers/zipw.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "writers/pool.h"
#include "writers/sink.h"
#include "writers/zipw_aes.h"
#include "writers/zipw_internal.h"

namespace zipw {

namespace detail {

namespace {

constexpr std::size_t kPiece = 1024 * 1024;
constexpr std::size_t kWindow = 32768;

using Shared = std::shared_ptr<const Bytes>;

// Reads up to one piece into `scratch` (allocated once per archive) and
// returns an exact-size copy, so a small file costs no more than its bytes.
// A read error ends the data like the end of file.
std::shared_ptr<Bytes> read_block(int fd, Bytes& scratch) {
    if (scratch.size() < kPiece) scratch.resize(kPiece);
    std::size_t got = 0;
    while (got < kPiece) {
        const ssize_t n = ::read(fd, scratch.data() + got, kPiece - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return std::make_shared<Bytes>(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(got));
}

// Opens a regular file for reading; anything else (a FIFO, a device, a file
// replaced by one since it was collected) counts as unreadable, so packing
// never blocks on it or reads without end.
int open_regular(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class Writer {
public:
    Writer(Sink* sink, int level, const std::string& password, int threads, packer::Progress& progress,
           const Limits& limits)
        : sink_(sink), level_(level), password_(password), progress_(progress), limits_(limits),
          pool_(threads) {}

    packer::Result run(const std::vector<Item>& items) {
        for (const Item& item : items) {
            if (progress_.cancel.load() || !ok_) break;
            add(item);
        }
        pool_.finish();
        if (progress_.cancel.load()) {
            result_.cancelled = true;
            return result_;
        }
        if (ok_) write_central();
        if (ok_) {
            result_.ok = true;
        } else {
            result_.error = "err.write";
        }
        return result_;
    }

private:
    bool put(const void* data, std::size_t length) {
        if (ok_ && !sink_->write(data, length)) ok_ = false;
        return ok_;
    }
    bool put(const Bytes& bytes) { return put(bytes.data(), bytes.size()); }

    void add(const Item& item) {
        progress_.name.set(item.name);
        auto e = std::make_shared<Entry>();
        const bool folder = item.kind == 1;
        const bool link = item.kind == 2;
        e->name = folder ? item.name + "/" : item.name;
        dos_time_date(item.mtime, e->dos_time, e->dos_date);
        e->mtime = item.mtime;
        e->attributes = item.mode << 16 | (folder ? 0x10u : 0u);
        e->method = !folder && !link && item.size > 0 && level_ >= 1 ? 8 : 0;
        // Deflate may grow incompressible data a little; such an entry gets
        // ZIP64 sizes early enough that the growth still fits.
        e->zip64 = item.size > limits_.zip64_entry ||
                   (e->method == 8 && item.size + item.size / 4096 > limits_.zip64_entry);
        e->encrypted = !password_.empty() && !folder && !link;
        if (e->encrypted) {
            e->gp_flags |= 1;
            e->aes = std::make_shared<Aes>();
            if (!fill_salt(*e->aes)) {
                ok_ = false;
                return;
            }
        }
        entries_.push_back(e);

        // An entry's first slot also derives its keys and writes its local
        // header, its last one finishes it, so a small file takes one slot
        // of the pool's queue and many of them are in flight at once.
        if (link) {
            std::error_code ec;
            const std::string target = std::filesystem::read_symlink(item.src, ec).string();
            submit_piece(e, std::make_shared<const Bytes>(target.begin(), target.end()), nullptr, true, true);
        } else if (folder) {
            submit_piece(e, nullptr, nullptr, true, true);
        } else {
            add_file_data(item, e);
        }
    }

    void add_file_data(const Item& item, const std::shared_ptr<Entry>& e) {
        const bool deflate = e->method == 8;
        bool any = false;
        const int fd = open_regular(item.src);
        if (fd >= 0) {
            Bytes window;
            std::shared_ptr<Bytes> block = read_block(fd, scratch_);
            while (!block->empty()) {
                if (progress_.cancel.load() || !ok_) break;
                std::shared_ptr<Bytes> next;
                bool last = block->size() < kPiece;
                if (!last) {
                    next = read_block(fd, scratch_);
                    last = next->empty();
                }
                Shared dict = window.empty() ? nullptr : std::make_shared<const Bytes>(window);
                if (block->size() >= kWindow) {
                    window.assign(block->end() - kWindow, block->end());
                } else {
                    window.insert(window.end(), block->begin(), block->end());
                    if (window.size() > kWindow) window.erase(window.begin(), window.end() - kWindow);
                }
                const std::uint64_t length = block->size();
                submit_piece(e, std::move(block), std::move(dict), !any, last);
                progress_.done.fetch_add(length);
                any = true;
                if (last) break;
                block = std::move(next);
            }
            ::close(fd);
        }
        if (any) return;
        // Nothing read: a deflate entry still needs a complete deflate
        // stream; a stored one has no data at all.
        submit_piece(e, deflate ? std::make_shared<const Bytes>() : nullptr, nullptr, true, true);
    }

    // One slot of the pool for one piece of an entry's data (`data` null:
    // the entry has none). The first slot derives the keys on the worker and
    // writes the local header before its data; the last one finishes the
    // entry.
    void submit_piece(const std::shared_ptr<Entry>& e, Shared data, Shared dict, bool first, bool last) {
        auto piece = std::make_shared<Piece>();
        auto derived = std::make_shared<bool>(true);
        const bool deflate = e->method == 8;
        auto work = [e, data, dict, piece, derived, deflate, first, last, level = level_,
                     &password = password_] {
            if (first && e->encrypted) *derived = derive_keys(*e->aes, password);
            if (!data) return;
            static const Bytes kNone;
            compress_piece(*data, dict ? *dict : kNone, level, deflate, last, *piece);
        };
        auto deliver = [this, e, piece, derived, first, last, has_data = data != nullptr] {
            if (!*derived || !piece->ok) ok_ = false;
            if (!ok_) return;
            if (first && !write_local_header(*e)) return;
            if (has_data && !write_piece(*e, *piece)) return;
            if (last) finish_entry(*e);
        };
        pool_.submit(std::move(work), std::move(deliver));
    }

    bool write_local_header(Entry& e) {
        e.local_offset = sink_->tell();
        if (!put(local_header(e))) return false;
        if (e.encrypted) {
            put(e.aes->salt, sizeof e.aes->salt);
            put(e.aes->verifier, sizeof e.aes->verifier);
            e.compressed += 18;
        }
        return ok_;
    }

    bool write_piece(Entry& e, Piece& piece) {
        if (e.encrypted && !encrypt(*e.aes, piece.out.data(), piece.out.size())) {
            ok_ = false;
            return false;
        }
        if (!put(piece.out)) return false;
        e.crc = static_cast<std::uint32_t>(crc32_combine(e.crc, piece.crc, static_cast<z_off_t>(piece.length)));
        e.uncompressed += piece.length;
        e.compressed += piece.out.size();
        return true;
    }

    void finish_entry(Entry& e) {
        if (!ok_) return;
        if (e.encrypted) {
            unsigned char code[10];
            if (!auth_code(*e.aes, code)) {
                ok_ = false;
                return;
            }
            if (!put(code, sizeof code)) return;
            e.compressed += sizeof code;
            e.aes.reset();
        }
        if (!e.zip64 && (e.uncompressed > limits_.field_max || e.compressed > limits_.field_max)) {
            ok_ = false;
            result_.detail = e.name + ": Datei waehrend des Packens gewachsen";
            return;
        }
        const Bytes sizes = local_sizes(e);
        if (!sink_->patch(e.local_offset + 14, sizes.data(), sizes.size())) ok_ = false;
        if (ok_ && e.zip64) {
            const Bytes sizes64 = local_zip64_sizes(e);
            if (!sink_->patch(e.local_offset + e.zip64_extra_offset, sizes64.data(), sizes64.size()))
                ok_ = false;
        }
        if (!ok_) return;
        progress_.files.fetch_add(1);
        ++result_.entries;
    }

    void write_central() {
        const std::uint64_t cd_start = sink_->tell();
        for (const auto& e : entries_) {
            if (!put(central_header(*e, limits_))) return;
        }
        const std::uint64_t cd_size = sink_->tell() - cd_start;
        put(end_records(entries_.size(), cd_start, cd_size, limits_));
    }

    Sink* sink_;
    int level_;
    const std::string& password_;
    packer::Progress& progress_;
    const Limits& limits_;
    packer::Result result_;
    bool ok_ = true;
    std::vector<std::shared_ptr<Entry>> entries_;
    Bytes scratch_;  // the producer's read buffer
    // Last member: destroyed first, so no job outlives what it refers to.
    pcompress::OrderedPool pool_;
};

}  // namespace

packer::Result write_with_limits(const std::vector<Item>& items, Sink* sink, int level,
                                 const std::string& password, int threads, packer::Progress* progress,
                                 const Limits& limits) {
    packer::Progress local;
    Writer writer(sink, std::min(level, 9), password, threads, progress ? *progress : local, limits);
    return writer.run(items);
}

}  // namespace detail

packer::Result write(const std::vector<Item>& items, Sink* sink, int level, const std::string& password,
                     int threads, packer::Progress* progress) {
    return detail::write_with_limits(items, sink, level, password, threads, progress, detail::Limits{});
}

}  // namespace zipw
