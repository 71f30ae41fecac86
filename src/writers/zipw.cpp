// The ZIP writer's producer: reads the inputs, queues header, piece and
// finish jobs on the ordered pool, and writes the central directory.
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

// Reads up to one piece; a read error ends the data like the end of file.
void read_block(int fd, Bytes& block) {
    block.resize(kPiece);
    std::size_t got = 0;
    while (got < kPiece) {
        const ssize_t n = ::read(fd, block.data() + got, kPiece - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    block.resize(got);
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

        submit_header(e);
        if (link) {
            std::error_code ec;
            const std::string target = std::filesystem::read_symlink(item.src, ec).string();
            submit_piece(e, std::make_shared<const Bytes>(target.begin(), target.end()), nullptr, true);
        } else if (!folder) {
            add_file_data(item, e);
        }
        submit_finish(e);
    }

    void add_file_data(const Item& item, const std::shared_ptr<Entry>& e) {
        const bool deflate = e->method == 8;
        bool any = false;
        const int fd = open_regular(item.src);
        if (fd >= 0) {
            Bytes window;
            auto block = std::make_shared<Bytes>();
            read_block(fd, *block);
            while (!block->empty()) {
                if (progress_.cancel.load() || !ok_) break;
                std::shared_ptr<Bytes> next;
                bool last = block->size() < kPiece;
                if (!last) {
                    next = std::make_shared<Bytes>();
                    read_block(fd, *next);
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
                submit_piece(e, std::move(block), std::move(dict), last);
                progress_.done.fetch_add(length);
                any = true;
                if (last) break;
                block = std::move(next);
            }
            ::close(fd);
        }
        // A deflate entry always needs a complete deflate stream.
        if (!any && deflate) submit_piece(e, std::make_shared<const Bytes>(), nullptr, true);
    }

    void submit_header(const std::shared_ptr<Entry>& e) {
        auto derived = std::make_shared<bool>(true);
        auto work = [e, derived, &password = password_] {
            if (e->encrypted) *derived = derive_keys(*e->aes, password);
        };
        auto deliver = [this, e, derived] {
            if (!*derived) ok_ = false;
            if (!ok_) return;
            e->local_offset = sink_->tell();
            put(local_header(*e));
            if (e->encrypted) {
                put(e->aes->salt, sizeof e->aes->salt);
                put(e->aes->verifier, sizeof e->aes->verifier);
                e->compressed += 18;
            }
        };
        pool_.submit(std::move(work), std::move(deliver));
    }

    void submit_piece(const std::shared_ptr<Entry>& e, Shared data, Shared dict, bool last) {
        auto piece = std::make_shared<Piece>();
        const bool deflate = e->method == 8;
        auto work = [data, dict, piece, deflate, last, level = level_] {
            static const Bytes kNone;
            compress_piece(*data, dict ? *dict : kNone, level, deflate, last, *piece);
        };
        auto deliver = [this, e, piece] {
            if (!piece->ok) ok_ = false;
            if (!ok_) return;
            if (e->encrypted && !encrypt(*e->aes, piece->out.data(), piece->out.size())) {
                ok_ = false;
                return;
            }
            if (!put(piece->out)) return;
            e->crc = static_cast<std::uint32_t>(
                crc32_combine(e->crc, piece->crc, static_cast<z_off_t>(piece->length)));
            e->uncompressed += piece->length;
            e->compressed += piece->out.size();
        };
        pool_.submit(std::move(work), std::move(deliver));
    }

    void submit_finish(const std::shared_ptr<Entry>& e) {
        pool_.submit(nullptr, [this, e] { finish_entry(*e); });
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
