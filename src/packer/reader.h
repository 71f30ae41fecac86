// Engine-internal: the archive reader shared by detection, unpacking,
// listing and verification.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct archive;
struct archive_entry;

namespace packer {

struct ReaderFree {
    void operator()(archive* a) const;
};
using ReaderPtr = std::unique_ptr<archive, ReaderFree>;

// A reader with the gzip, bzip2, xz, lzma, zstd and lz4 filters and the zip,
// 7zip and tar formats; the password is added when not empty.
ReaderPtr new_reader(const std::string& password);

// Opens `path` with 1 MiB blocks; a member of a split set opens the whole set
// as one stream. Fills the volume names and the summed size when given.
int open_archive(archive* a, const std::string& path, std::vector<std::string>* volumes,
                 std::uint64_t* total);

// Size of a file (links followed), 0 when it cannot be read.
std::uint64_t size_on_disk(const std::string& path);

// An entry's path: its UTF-8 form, else the raw one, else "".
std::string entry_path(archive_entry* e);

// The library's current error text, or "?".
std::string err_text(archive* a);

}  // namespace packer
