#include <archive.h>
#include <archive_entry.h>

#include "packer/listing.h"
#include "packer/reader.h"

namespace packer {

namespace {

std::string label_of(archive* a) {
    const int format = archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
    if (format == ARCHIVE_FORMAT_ZIP) return "ZIP";
    if (format == ARCHIVE_FORMAT_7ZIP) return "7Z";
    // Filter 0 is the one directly under the format reader.
    const char* suffix = "";
    if (archive_filter_count(a) > 1) {
        switch (archive_filter_code(a, 0)) {
            case ARCHIVE_FILTER_GZIP: suffix = ".GZ"; break;
            case ARCHIVE_FILTER_BZIP2: suffix = ".BZ2"; break;
            case ARCHIVE_FILTER_LZMA: suffix = ".LZMA"; break;
            case ARCHIVE_FILTER_XZ: suffix = ".XZ"; break;
            case ARCHIVE_FILTER_LZ4: suffix = ".LZ4"; break;
            case ARCHIVE_FILTER_ZSTD: suffix = ".ZST"; break;
            default: break;
        }
    }
    return std::string("TAR") + suffix;
}

}  // namespace

Listing list(const std::string& archive_path, Progress* progress, std::uint64_t limit) {
    Progress own;
    Progress& p = progress ? *progress : own;
    Listing out;
    p.done.exchange(0);
    ReaderPtr reader = new_reader("");
    std::uint64_t total = 0;
    const int opened = open_archive(reader.get(), archive_path, nullptr, &total);
    p.total.exchange(total);
    if (opened < ARCHIVE_WARN) {
        out.error = "err.open";
        out.detail = err_text(reader.get());
        return out;
    }
    archive_entry* e = nullptr;
    for (;;) {
        if (p.cancel.load()) {
            out.error = "cancelled";
            break;
        }
        const int h = archive_read_next_header(reader.get(), &e);
        if (h == ARCHIVE_EOF) {
            out.ok = true;
            break;
        }
        if (h < ARCHIVE_WARN) {
            out.error = "err.damaged";
            out.detail = err_text(reader.get());
            break;
        }
        Entry entry;
        entry.name = entry_path(e);
        if (entry.name.empty()) entry.name.assign(1, '?');
        entry.is_dir = archive_entry_filetype(e) == AE_IFDIR;
        if (archive_entry_size_is_set(e) && archive_entry_size(e) > 0)
            entry.size = static_cast<std::uint64_t>(archive_entry_size(e));
        entry.encrypted = archive_entry_is_encrypted(e) != 0;
        if (entry.encrypted) out.encrypted = true;
        if (entry.is_dir) {
            ++out.folders;
        } else {
            ++out.files;
            out.total_bytes += entry.size;
        }
        if (out.entries.size() < limit)
            out.entries.push_back(std::move(entry));
        else
            out.truncated = true;
        p.files.exchange(out.files);
        p.done.exchange(static_cast<std::uint64_t>(archive_filter_bytes(reader.get(), -1)));
        if (archive_read_data_skip(reader.get()) < ARCHIVE_WARN) {
            // A skip that runs into the end of a cut archive is damage too.
            out.error = "err.damaged";
            out.detail = err_text(reader.get());
            break;
        }
    }
    out.format_label = label_of(reader.get());
    return out;
}

}  // namespace packer
