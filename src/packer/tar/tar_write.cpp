// The tar family through libarchive (pax restricted); the compression is
// ours, underneath the library: gzip, bzip2 and LZ4 in parallel chunks, xz
// and zstd through their libraries' own workers with a memory-bounded thread
// count (zstd with the frame checksum the library's filter leaves out, xz
// able to stop while its workers are busy).
#include <archive.h>
#include <archive_entry.h>
#include <lzma.h>
#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_estimateCStreamSize
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>

#include "packer/common/errors.h"
#include "packer/tar/tar_write.h"
#include "packer/common/owners.h"
#include "packer/common/handles.h"
#include "packer/tar/pstream.h"
#include "packer/io/sink.h"
#include "packer/common/sysinfo.h"

namespace packer::tar {

namespace {

constexpr std::size_t kBlock = 1024 * 1024;
// No extended attributes, ACLs, file flags or sparse-file detection.
constexpr int kDiskBehaviour = ARCHIVE_READDISK_NO_XATTR | ARCHIVE_READDISK_NO_ACL |
                               ARCHIVE_READDISK_NO_FFLAGS | ARCHIVE_READDISK_NO_SPARSE;


// What the library's write callback needs.
struct Client {
    Sink* sink = nullptr;
    pcompress::Stream* stream = nullptr;
    bool ok = true;
    std::string error;  // system message of the first failed write
    std::uint64_t fed = 0;  // tar bytes handed on
};

// Progress of a compressed tar: the file bytes whose tar stream the
// compressor has worked through, not the bytes read. Each block of file
// data leaves a mark (tar bytes handed on after it, file bytes so far);
// a mark counts once the compressor is past it.
class Marks {
public:
    explicit Marks(Progress& progress) : progress_(progress) {}
    void add(std::uint64_t fed, std::uint64_t file_bytes) { marks_.push_back({fed, file_bytes}); }
    void encoded(std::uint64_t tar_bytes) {
        std::uint64_t done = 0;
        bool moved = false;
        while (!marks_.empty() && marks_.front().first <= tar_bytes) {
            done = marks_.front().second;
            moved = true;
            marks_.pop_front();
        }
        if (moved) progress_.done.exchange(done);
    }

private:
    Progress& progress_;
    std::deque<std::pair<std::uint64_t, std::uint64_t>> marks_;
};

la_ssize_t sink_write(archive*, void* data, const void* buffer, size_t length) {
    auto* c = static_cast<Client*>(data);
    errno = 0;
    const bool good = c->stream ? c->stream->write(buffer, length) : c->sink->write(buffer, length);
    c->fed += length;
    if (!good) {
        if (c->ok)
            c->error = !c->sink->failure().empty() ? c->sink->failure()
                       : errno != 0               ? std::strerror(errno)
                                                  : "Schreibfehler";
        c->ok = false;
        return -1;
    }
    return static_cast<la_ssize_t>(length);
}

int sink_close(archive*, void*) { return ARCHIVE_OK; }

std::uint64_t xz_bytes_per_thread(int level) {
    lzma_mt mt{};
    mt.flags = 0;
    mt.block_size = 0;
    mt.timeout = 0;
    mt.preset = static_cast<std::uint32_t>(level);
    mt.check = LZMA_CHECK_CRC64;
    mt.threads = 1;
    const std::uint64_t one = lzma_stream_encoder_mt_memusage(&mt);
    mt.threads = 2;
    const std::uint64_t two = lzma_stream_encoder_mt_memusage(&mt);
    if (one == UINT64_MAX || two == UINT64_MAX) return one;
    return two > one ? two - one : one;
}

int xz_threads(int level, int threads) {
    return std::min(threads, sysinfo::threads_for(xz_bytes_per_thread(level)));
}

int zstd_threads(int level, int threads) {
    const std::uint64_t per_thread = 3 * static_cast<std::uint64_t>(ZSTD_estimateCStreamSize(level));
    return std::min(threads, sysinfo::threads_for(per_thread));
}

// A write the cancel broke off is no failure of its own.
void cancelled(Result& r) {
    r.cancelled = true;
    r.error.clear();
    r.detail.clear();
}

void fail(Result& r, const char* key, std::string detail) {
    if (!r.error.empty()) return;
    r.error = key;
    r.detail = std::move(detail);
}

// Sets up the pax writer, the compressor underneath it for the compressed
// kinds, and opens the output through the client. On failure the reason is
// in the result and the writer is marked failed.
bool open_writer(archive* w, Format format, int level, int threads, Sink& sink, Progress& progress,
                 Client& client, Marks& marks, std::unique_ptr<pcompress::Stream>& stream, Result& result) {
    std::string detail;
    // Unblocked output: every write reaches the callback as it is (the tar
    // format pads its own records), and the stream ends right after the
    // end-of-archive blocks.
    bool set_up = archive_write_set_format_pax_restricted(w) == ARCHIVE_OK &&
                  archive_write_set_bytes_per_block(w, 0) == ARCHIVE_OK &&
                  archive_write_set_bytes_in_last_block(w, 1) == ARCHIVE_OK;
    if (set_up) {
        switch (format) {
            case Format::TarGz:
            case Format::TarBz2:
            case Format::TarLz4:
            case Format::TarZst:
            case Format::TarXz: {
                const auto kind = format == Format::TarGz    ? pcompress::Kind::Gzip
                                  : format == Format::TarBz2 ? pcompress::Kind::Bzip2
                                  : format == Format::TarLz4 ? pcompress::Kind::Lz4
                                  : format == Format::TarZst ? pcompress::Kind::Zstd
                                                             : pcompress::Kind::Xz;
                int used = threads;
                if (format == Format::TarZst) used = zstd_threads(level, threads);
                if (format == Format::TarXz) used = xz_threads(level, threads);
                result.threads = used;
                stream = pcompress::open(kind, &sink, level, used, &progress.cancel);
                client.stream = stream.get();
                if (stream) stream->watch([&marks](std::uint64_t tar_bytes) { marks.encoded(tar_bytes); });
                set_up = stream != nullptr;
                if (!set_up) detail = "Kompressor nicht startbar";
                break;
            }
            default:
                break;
        }
    }
    if (set_up)
        set_up = archive_write_open2(w, &client, nullptr, sink_write, sink_close, nullptr) == ARCHIVE_OK;
    if (!set_up) {
        fail(result, err::kFormat, detail.empty() ? err_text(w) : detail);
        archive_write_fail(w);
        return false;
    }
    return true;
}

// The disk reader that turns a path into a tar entry: names of owners looked
// up, links kept as links. Empty when the library cannot make one.
common::ArchiveRead open_disk() {
    common::ArchiveRead disk(archive_read_disk_new());
    if (!disk) return disk;
    archive_read_disk_set_standard_lookup(disk.get());
    archive_read_disk_set_symlink_physical(disk.get());
    archive_read_disk_set_behavior(disk.get(), kDiskBehaviour);
    return disk;
}

// What the entry loop works with.
struct Packing {
    archive* w;
    archive* disk;
    Client& client;
    Marks& marks;
    bool compressed;
    Progress& progress;
    Result& result;
    unsigned char* buffer;
    std::uint64_t file_bytes = 0;  // file data written so far
};

// How one item went.
enum class Written { Done, Left, Cancelled, Failed };

// Fills the entry from the file on disk, under the item's name and without
// its owner.
bool entry_from_disk(Packing& p, const io::Item& item, archive_entry* entry) {
    archive_entry_copy_sourcepath(entry, item.src.c_str());
    archive_entry_copy_pathname(entry, item.src.c_str());
    if (archive_read_disk_entry_from_file(p.disk, entry, -1, nullptr) < ARCHIVE_WARN) {
        // Gone or unreadable since it was found: an archive without it
        // would report success for data it does not hold.
        const int code = archive_errno(p.disk);
        fail(p.result, err::kRead, item.name + ": " + (code > 0 ? std::strerror(code) : err_text(p.disk)));
        return false;
    }
    archive_entry_set_pathname_utf8(entry, item.name.c_str());
    archive_entry_set_uid(entry, 0);
    archive_entry_set_gid(entry, 0);
    archive_entry_set_uname(entry, nullptr);
    archive_entry_set_gname(entry, nullptr);
    return true;
}

// Copies the data of a regular file after its header. False on a failure;
// a cancel ends the copy early without one.
bool write_data(Packing& p, const io::Item& item, std::int64_t size) {
    packer::common::File f(std::fopen(item.src.c_str(), "rb"));
    if (!f) {
        // The header is written: without the data the library would
        // fill the entry with zeros and the archive would look sound.
        fail(p.result, err::kRead, item.name + ": " + std::strerror(errno));
        return false;
    }
    // Never more than the header announced: a file that grows while
    // being packed must not keep the loop busy.
    std::uint64_t left = static_cast<std::uint64_t>(size);
    while (left > 0) {
        if (p.progress.cancel.load()) break;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlock));
        const std::size_t n = std::fread(p.buffer, 1, want, f.get());
        if (n == 0) {
            // A read error, or a file that shrank after its header
            // was written: the rest would be zeros in the archive.
            if (std::ferror(f.get()))
                fail(p.result, err::kRead, item.name + ": " + std::strerror(errno));
            else
                fail(p.result, err::kWrite, item.name + ": Datei waehrend des Packens geschrumpft");
            return false;
        }
        if (archive_write_data(p.w, p.buffer, n) < 0) {
            fail(p.result, err::kWrite, !p.client.ok ? p.client.error : item.name + ": " + err_text(p.w));
            return false;
        }
        left -= n;
        p.file_bytes += n;
        // Without compression the bytes are in the sink already.
        if (p.compressed)
            p.marks.add(p.client.fed, p.file_bytes);
        else
            p.progress.done.exchange(p.file_bytes);
    }
    return true;
}

// One item: its header, then its data if it is a file with any.
Written write_item(Packing& p, const io::Item& item) {
    common::ArchiveEntry entry(archive_entry_new());
    if (!entry_from_disk(p, item, entry.get())) return Written::Failed;
    const int header = archive_write_header(p.w, entry.get());
    if (header == ARCHIVE_FAILED && !item.is_file && !item.is_dir && !item.is_link)
        return Written::Left;  // a socket or the like that tar cannot hold; the archive stays sound
    if (header < ARCHIVE_WARN) {
        // A failed write of the output says why in its own words.
        fail(p.result, err::kWrite, !p.client.ok ? p.client.error : item.name + ": " + err_text(p.w));
        return Written::Failed;
    }
    const std::int64_t size = archive_entry_size(entry.get());
    if (archive_entry_filetype(entry.get()) == AE_IFREG && size > 0) {
        if (!write_data(p, item, size)) return Written::Failed;
        if (p.progress.cancel.load()) return Written::Cancelled;
    }
    return Written::Done;
}

// All items in order, until the end, a cancel or the first failure. False
// on a failure.
bool write_items(Packing& p, const std::vector<io::Item>& items) {
    for (const io::Item& item : items) {
        if (p.progress.cancel.load()) break;
        p.progress.name.set(item.name);
        const Written written = write_item(p, item);
        if (written == Written::Failed) return false;
        if (written == Written::Cancelled) break;
        if (written == Written::Left) continue;
        if (!item.is_dir) p.progress.files.fetch_add(1);
        p.result.entries += 1;
    }
    return true;
}

// Ends the tar stream after the loop, or drops it after a cancel or a
// failure. The writer is gone afterwards when it closed well.
bool close_archive(common::ArchiveWrite& w, bool failed, const Client& client, Progress& progress,
                   Result& result) {
    if (progress.cancel.load()) {
        cancelled(result);
        archive_write_fail(w.get());  // skip the close: nothing more is written
        return false;
    }
    if (failed) {
        archive_write_fail(w.get());
        return false;
    }
    if (archive_write_close(w.get()) != ARCHIVE_OK) {
        fail(result, err::kWrite, client.ok ? err_text(w.get()) : client.error);
        if (progress.cancel.load()) cancelled(result);
        return false;
    }
    w.reset();
    return true;
}

// Ends the compressed stream under the tar stream, if there is one.
bool close_stream(pcompress::Stream* stream, const Client& client, Sink& sink, Progress& progress,
                  Result& result) {
    errno = 0;
    if (stream && !stream->close()) {
        // The compressor's last blocks take a while: a cancel may end them.
        if (progress.cancel.load()) {
            cancelled(result);
            return false;
        }
        const int e = errno;
        fail(result, err::kWrite,
             !client.error.empty()  ? client.error
             : !sink.failure().empty() ? sink.failure()
             : e != 0               ? std::string(std::strerror(e))
                                   : std::string("Komprimieren fehlgeschlagen"));
        return false;
    }
    if (!client.ok) {
        fail(result, err::kWrite, client.error);
        return false;
    }
    return true;
}

}  // namespace

bool write_tar(const std::vector<io::Item>& items, Sink& sink, Format format, int level, int threads,
               Progress& progress, Result& result) {
    common::ArchiveWrite w(archive_write_new());
    if (!w) {
        fail(result, err::kFormat, "archive_write_new");
        return false;
    }
    Client client;
    client.sink = &sink;
    Marks marks(progress);
    std::unique_ptr<pcompress::Stream> stream;
    if (!open_writer(w.get(), format, level, threads, sink, progress, client, marks, stream, result)) return false;

    common::ArchiveRead disk = open_disk();
    if (!disk) {
        fail(result, err::kWrite, "archive_read_disk_new");
        archive_write_fail(w.get());
        return false;
    }
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBlock]);
    Packing p{w.get(), disk.get(), client, marks, stream != nullptr, progress, result, buffer.get()};
    const bool failed = !write_items(p, items);
    disk.reset();

    if (!close_archive(w, failed, client, progress, result)) return false;
    return close_stream(stream.get(), client, sink, progress, result);
}

}  // namespace packer::tar
