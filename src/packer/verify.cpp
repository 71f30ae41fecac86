#include <archive.h>
#include <archive_entry.h>

#include <vector>

#include "packer/listing.h"
#include "packer/reader.h"

namespace packer {

bool verify(const std::string& archive_path, const std::string& password, std::uint64_t expected_bytes,
            std::int32_t expected_files, std::string* message, Progress* progress) {
    Progress own;
    Progress& p = progress ? *progress : own;
    auto fail = [&](const std::string& text) {
        if (message) *message = text;
        return false;
    };
    ReaderPtr reader = new_reader(password);
    std::uint64_t total = 0;
    if (open_archive(reader.get(), archive_path, nullptr, &total) < ARCHIVE_WARN)
        return fail("nicht lesbar: " + err_text(reader.get()));
    p.total.exchange(total);
    p.done.exchange(0);

    std::vector<char> buffer(1024 * 1024);
    std::int32_t files = 0;
    std::uint64_t bytes = 0;
    archive_entry* e = nullptr;
    for (;;) {
        if (p.cancel.load()) return fail("abgebrochen");
        const int h = archive_read_next_header(reader.get(), &e);
        if (h == ARCHIVE_EOF) break;
        if (h < ARCHIVE_WARN) return fail("Kopf: " + err_text(reader.get()));
        if (archive_entry_filetype(e) == AE_IFREG) ++files;
        for (;;) {
            const la_ssize_t n = archive_read_data(reader.get(), buffer.data(), buffer.size());
            if (n == 0) break;
            if (n < 0) return fail("Daten: " + err_text(reader.get()));
            bytes += static_cast<std::uint64_t>(n);
        }
        p.done.exchange(static_cast<std::uint64_t>(archive_filter_bytes(reader.get(), -1)));
    }
    reader.reset();
    if (bytes != expected_bytes || (expected_files >= 0 && files != expected_files))
        return fail(std::to_string(files) + " Dateien / " + std::to_string(bytes) + " Bytes gelesen, erwartet " +
                    std::to_string(expected_files) + " / " + std::to_string(expected_bytes));
    return true;
}

}  // namespace packer
