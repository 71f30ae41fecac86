/*
 * Reads an archive through to its end to check it: each header and data block passes through the
 * reader, regular files are counted and each entry's data end is summed, with progress updated. A
 * read failure, a cancel or counts differing from those expected return false, with the reason in
 * `message` when one is given.
 */
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <vector>

#include "packer/listing.h"
#include "packer/read/reader.h"

namespace packer {

bool verify(const std::string& archive_path, const std::string& password, std::uint64_t expected_bytes,
            std::int32_t expected_files, std::string* message, Progress* progress) {
    Progress own;
    // Without a caller's progress a local one takes the counts, so nothing below checks for null.
    Progress& p = progress ? *progress : own;
    auto fail = [&](const std::string& text) {
        if (message) *message = text;
        return false;
    };
    read::Opened opened = read::open_reader(archive_path, password);
    if (!opened.reader) return fail("nicht lesbar: " + opened.detail);
    read::Reader& reader = *opened.reader;
    p.total.exchange(opened.total);
    p.done.exchange(0);

    std::int32_t files = 0;
    std::uint64_t bytes = 0;
    archive_entry* e = nullptr;
    for (;;) {
        // Cancel is seen only between entries; an entry's data is always read to its end first.
        if (p.cancel.load()) return fail("abgebrochen");
        const int h = reader.next_header(&e);
        if (h == ARCHIVE_EOF) break;
        if (h != ARCHIVE_OK) return fail("Kopf: " + reader.failure_detail());
        if (archive_entry_filetype(e) == AE_IFREG) ++files;
        // Holes of a sparse entry count as data, as if it were read whole.
        std::uint64_t end = 0;
        for (;;) {
            const void* block = nullptr;
            std::size_t size = 0;
            std::int64_t offset = 0;
            const int d = reader.data_block(&block, &size, &offset);
            if (d == ARCHIVE_EOF) break;
            if (d != ARCHIVE_OK) return fail("Daten: " + reader.failure_detail());
            // Blocks at offset 0 size 10 and offset 100 size 5 give end 105.
            end = std::max<std::uint64_t>(end, static_cast<std::uint64_t>(offset) + size);
        }
        bytes += end;
        p.done.exchange(reader.consumed());
    }
    opened.reader.reset();
    // A negative expected_files skips the file count; bytes are always compared.
    if (bytes != expected_bytes || (expected_files >= 0 && files != expected_files))
        return fail(std::to_string(files) + " Dateien / " + std::to_string(bytes) + " Bytes gelesen, erwartet " +
                    std::to_string(expected_files) + " / " + std::to_string(expected_bytes));
    return true;
}

}  // namespace packer
