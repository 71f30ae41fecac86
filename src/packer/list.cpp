/*
 * Lists an archive's entries without extracting them. It opens a reader, walks the headers until
 * the end, a failure or a cancel, and skips each entry's data. Every entry is counted as a file or
 * a folder, but only the first `limit` are kept. Progress follows the compressed bytes the reader
 * has consumed.
 */
#include <archive.h>
#include <archive_entry.h>

#include "packer/listing.h"
#include "packer/read/reader.h"

namespace packer {


Listing list(const std::string& archive_path, Progress* progress, std::uint64_t limit, const std::string& password) {
    Progress own;
    Progress& p = progress ? *progress : own;
    Listing out;
    p.done.exchange(0);
    read::Opened opened = read::open_reader(archive_path, password);
    // The total is set even when opening failed.
    p.total.exchange(opened.total);
    if (!opened.reader) {
        out.error = opened.error;
        out.detail = opened.detail;
        return out;
    }
    read::Reader& reader = *opened.reader;
    archive_entry* e = nullptr;
    for (;;) {
        if (p.cancel.load()) {
            out.error = "cancelled";
            break;
        }
        const int h = reader.next_header(&e);
        if (h == ARCHIVE_EOF) {
            out.ok = true;
            break;
        }
        if (h != ARCHIVE_OK) {
            out.error = reader.failure_key(false, false);
            out.detail = reader.failure_detail();
            break;
        }
        Entry entry;
        entry.name = read::entry_path(e);
        // An entry without a usable path is listed as "?".
        if (entry.name.empty()) entry.name.assign(1, '?');
        entry.is_dir = archive_entry_filetype(e) == AE_IFDIR;
        // An unset or negative size stays 0 and adds nothing to total_bytes.
        if (archive_entry_size_is_set(e) && archive_entry_size(e) > 0)
            entry.size = static_cast<std::uint64_t>(archive_entry_size(e));
        // With the reader's 7z flag, only entries that hold data count as encrypted; folders and
        // empty files do not.
        entry.encrypted = archive_entry_is_encrypted(e) != 0 || (reader.sevenz_encrypted() && entry.size > 0);
        if (entry.encrypted) out.encrypted = true;
        if (entry.is_dir) {
            ++out.folders;
        } else {
            ++out.files;
            out.total_bytes += entry.size;
        }
        // With a limit of 0 no entry is kept, and truncated is set at the first one.
        if (out.entries.size() < limit)
            out.entries.push_back(std::move(entry));
        else
            out.truncated = true;
        p.files.exchange(out.files);
        p.done.exchange(reader.consumed());
        if (reader.skip_data() != ARCHIVE_OK) {
            // A skip that runs into the end of a cut archive is damage too.
            out.error = reader.failure_key(false, false);
            out.detail = reader.failure_detail();
            break;
        }
    }
    // Once the reader has opened, the label is filled on every way out, including a cancel or a
    // failure.
    out.format_label = reader.label();
    return out;
}

}  // namespace packer
