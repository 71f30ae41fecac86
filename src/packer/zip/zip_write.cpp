// The ZIP writer's producer: reads the inputs, queues the pieces of their
// data on the ordered pool (an entry's first piece also writes its local
// header, its last one finishes it; whole small entries share a slot), and
// writes the central directory.
#include "packer/zip/zip_write.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "packer/common/errors.h"
#include "packer/common/handles.h"
#include "packer/io/input_file.h"
#include "packer/common/pool.h"
#include "packer/io/sink.h"
#include "packer/zip/winzip_aes.h"
#include "packer/zip/write_internal.h"

namespace packer::zip {

namespace {

constexpr std::size_t kPiece = 1024 * 1024;
constexpr std::size_t kWindow = 32768;
// A slot of whole small entries is sent once it holds about a piece's worth
// of work: its bytes, plus a share for each entry and for each key
// derivation (about as long as deflating 16 KiB).
constexpr std::size_t kEntryWeight = 512;
constexpr std::size_t kKeyWeight = 16384;
constexpr std::size_t kBatchEntries = 256;

using Shared = std::shared_ptr<const Bytes>;

// Reads up to one piece into `scratch` (allocated once per archive) and
// returns an exact-size copy, so a small file costs no more than its bytes.
// A read error ends the data and leaves its number in `error`.
std::shared_ptr<Bytes> read_block(int fd, Bytes& scratch, int& error) {
    if (scratch.size() < kPiece) scratch.resize(kPiece);
    const std::size_t got = packer::io::read_full(fd, scratch.data(), kPiece, error);
    return std::make_shared<Bytes>(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(got));
}

class Writer {
public:
    Writer(Sink* sink, int level, const std::string& password, int threads, packer::Progress& progress,
           const Limits& limits)
        : sink_(sink), level_(level), password_(password), progress_(progress), limits_(limits),
          pool_(threads) {}

    packer::Result run(const std::vector<zipw::Item>& items) {
        for (const zipw::Item& item : items) {
            if (progress_.cancel.load() || !ok_) break;
            add(item);
        }
        if (!progress_.cancel.load() && ok_) flush_batch();
        pool_.finish();
        if (progress_.cancel.load()) {
            result_.cancelled = true;
            return result_;
        }
        if (ok_) write_central();
        if (ok_) {
            result_.ok = true;
        } else {
            result_.error = input_unreadable_ ? packer::err::kRead : packer::err::kWrite;
        }
        return result_;
    }

private:
    bool put(const void* data, std::size_t length) {
        if (ok_ && !sink_->write(data, length)) ok_ = false;
        return ok_;
    }
    bool put(const Bytes& bytes) { return put(bytes.data(), bytes.size()); }

    void add(const zipw::Item& item) {
        progress_.name.set(item.name);
        auto e = std::make_shared<Entry>();
        const bool folder = item.kind == 1;
        const bool link = item.kind == 2;
        e->name = folder ? item.name + "/" : item.name;
        e->link = link;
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

        // The entry's pieces carry its header and its finish (submit_piece).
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

    void add_file_data(const zipw::Item& item, const std::shared_ptr<Entry>& e) {
        const bool deflate = e->method == 8;
        bool any = false;
        int error = 0;
        const packer::common::Fd fd(packer::io::open_regular(item.src, error));
        if (error != 0) {
            input_failed(item, error);
            return;
        }
        if (fd.ok()) {
            Bytes window;
            std::shared_ptr<Bytes> block = read_block(fd.get(), scratch_, error);
            while (!block->empty() || error != 0) {
                if (error != 0) {
                    input_failed(item, error);
                    break;
                }
                if (progress_.cancel.load() || !ok_) break;
                std::shared_ptr<Bytes> next;
                bool last = block->size() < kPiece;
                if (!last) {
                    next = read_block(fd.get(), scratch_, error);
                    last = next->empty();
                    if (error != 0) {
                        input_failed(item, error);
                        break;
                    }
                }
                Shared dict = window.empty() ? nullptr : std::make_shared<const Bytes>(window);
                if (block->size() >= kWindow) {
                    window.assign(block->end() - kWindow, block->end());
                } else {
                    window.insert(window.end(), block->begin(), block->end());
                    if (window.size() > kWindow) window.erase(window.begin(), window.end() - kWindow);
                }
                submit_piece(e, std::move(block), std::move(dict), !any, last);
                any = true;
                if (last) break;
                block = std::move(next);
            }
        }
        if (any || !ok_) return;
        // Nothing read: a deflate entry still needs a complete deflate
        // stream; a stored one has no data at all.
        submit_piece(e, deflate ? std::make_shared<const Bytes>() : nullptr, nullptr, true, true);
    }

    // An input that was collected but cannot be read now fails the archive:
    // an entry without the file's data would be a silent loss.
    void input_failed(const zipw::Item& item, int error) {
        if (ok_) input_unreadable_ = true;
        ok_ = false;
        if (result_.detail.empty()) result_.detail = item.name + ": " + std::strerror(error);
    }

    // One piece of an entry's data (`data` null: the entry has none). The
    // first piece also derives the entry's keys on the worker and writes its
    // local header before the data; the last one finishes the entry.
    struct Job {
        std::shared_ptr<Entry> e;
        Shared data;
        Shared dict;
        bool first = false;
        bool last = false;
        bool has_data = false;
        bool derived = true;
        Piece piece;
    };
    using Batch = std::vector<Job>;

    void submit_piece(const std::shared_ptr<Entry>& e, Shared data, Shared dict, bool first, bool last) {
        const bool has_data = data != nullptr;
        Job job{e, std::move(data), std::move(dict), first, last, has_data, true, Piece{}};
        if (first && last) {
            // A whole entry in one piece (a small file, a folder, a link)
            // joins the batch: one slot of the pool then carries about as
            // much work as one piece of a large file, and with the queue
            // bounded both workers stay busy on folders of many small files.
            batch_weight_ += kEntryWeight + (job.data ? job.data->size() : 0) + (e->encrypted ? kKeyWeight : 0);
            batch_.push_back(std::move(job));
            if (batch_weight_ >= kPiece || batch_.size() >= kBatchEntries) flush_batch();
            return;
        }
        flush_batch();
        Batch one;
        one.push_back(std::move(job));
        submit_batch(std::move(one));
    }

    void flush_batch() {
        if (batch_.empty()) return;
        submit_batch(std::move(batch_));
        batch_.clear();
        batch_weight_ = 0;
    }

    void submit_batch(Batch jobs) {
        auto shared = std::make_shared<Batch>(std::move(jobs));
        auto work = [shared, level = level_, &password = password_] {
            static const Bytes kNone;
            for (Job& job : *shared) {
                if (job.first && job.e->encrypted) job.derived = derive_keys(*job.e->aes, password);
                if (!job.has_data) continue;
                // Encrypted entries store no CRC (the authentication code
                // covers their data), so it is not computed for them.
                compress_piece(*job.data, job.dict ? *job.dict : kNone, level, job.e->method == 8, job.last,
                               !job.e->encrypted, job.piece);
                // The input is no longer needed once it is compressed.
                job.data.reset();
                job.dict.reset();
            }
        };
        auto deliver = [this, shared] {
            for (Job& job : *shared) {
                if (!job.derived || !job.piece.ok) ok_ = false;
                if (!ok_) return;
                Entry& e = *job.e;
                if (job.first && !write_local_header(e)) return;
                if (job.has_data && !write_piece(e, job.piece)) return;
                if (job.last) finish_entry(e);
            }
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
        // Progress follows the compressed pieces into the archive, not the
        // reading, which runs ahead of the workers.
        if (!e.link) progress_.done.fetch_add(piece.length);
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
        if (e.name.empty() || e.name.back() != '/') progress_.files.fetch_add(1);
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
    bool input_unreadable_ = false;  // the first failure was an input that cannot be read
    std::vector<std::shared_ptr<Entry>> entries_;
    Bytes scratch_;  // the producer's read buffer
    Batch batch_;    // whole small entries waiting for their slot
    std::size_t batch_weight_ = 0;
    // Last member: destroyed first, so no job outlives what it refers to.
    pcompress::OrderedPool pool_;
};

}  // namespace

packer::Result write_with_limits(const std::vector<zipw::Item>& items, Sink* sink, int level,
                                 const std::string& password, int threads, packer::Progress* progress,
                                 const Limits& limits) {
    packer::Progress local;
    Writer writer(sink, std::min(level, 9), password, threads, progress ? *progress : local, limits);
    return writer.run(items);
}

}  // namespace packer::zip

namespace zipw {

packer::Result write(const std::vector<Item>& items, Sink* sink, int level, const std::string& password,
                     int threads, packer::Progress* progress) {
    return packer::zip::write_with_limits(items, sink, level, password, threads, progress, packer::zip::Limits{});
}

}  // namespace zipw
