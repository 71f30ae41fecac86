#include "packer/reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include "writers/sink.h"

namespace packer {

namespace {

constexpr std::size_t kBlock = 1024 * 1024;

}  // namespace

void ReaderFree::operator()(archive* a) const {
    if (a) archive_read_free(a);
}

ReaderPtr new_reader(const std::string& password) {
    ReaderPtr a(archive_read_new());
    if (!a) return a;
    archive_read_support_filter_gzip(a.get());
    archive_read_support_filter_bzip2(a.get());
    archive_read_support_filter_xz(a.get());
    archive_read_support_filter_lzma(a.get());
    archive_read_support_filter_zstd(a.get());
    archive_read_support_filter_lz4(a.get());
    archive_read_support_format_zip(a.get());
    archive_read_support_format_7zip(a.get());
    archive_read_support_format_tar(a.get());
    if (!password.empty()) archive_read_add_passphrase(a.get(), password.c_str());
    return a;
}

int open_archive(archive* a, const std::string& path, std::vector<std::string>* volumes,
                 std::uint64_t* total) {
    std::vector<std::string> parts;
    std::uint64_t sum = 0;
    int status;
    if (split_parts(path, &parts, nullptr)) {
        std::vector<const char*> names;
        for (const auto& p : parts) {
            names.push_back(p.c_str());
            sum += size_on_disk(p);
        }
        names.push_back(nullptr);
        status = archive_read_open_filenames(a, names.data(), kBlock);
    } else {
        parts.push_back(path);
        sum = size_on_disk(path);
        status = archive_read_open_filename(a, path.c_str(), kBlock);
    }
    if (volumes) *volumes = std::move(parts);
    if (total) *total = sum;
    return status;
}

std::uint64_t size_on_disk(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::string entry_path(archive_entry* e) {
    if (const char* u = archive_entry_pathname_utf8(e)) return u;
    if (const char* raw = archive_entry_pathname(e)) return raw;
    return "";
}

std::string err_text(archive* a) {
    const char* s = a ? archive_error_string(a) : nullptr;
    return s ? s : "?";
}

}  // namespace packer
