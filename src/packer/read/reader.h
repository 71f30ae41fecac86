// read/ holds the archive reader over libarchive that detection,
// unpacking, listing and verification share (this file), the sniffing of
// formats and the feed of entries to extraction. It may include common/,
// io/ and the format folders (for their own checks and streams).
// Engine-internal: the program outside src/packer (tests aside) uses the
// API at the top instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "packer/common/owners.h"

struct archive;
struct archive_entry;

namespace packer::zip {
class Guard;  // our own checks of ZIP archives (zip/guard.h)
}

namespace packer::read {

struct ReaderInput;  // what sits below the library (reader.cpp)

// Owner of any library read handle (also the disk reader of packing).
using ReaderFree = common::ArchiveReadFree;
using ReaderPtr = common::ArchiveRead;

// An archive opened for reading. The library reads from our own input: the
// volumes of a split set joined into one seekable range.
class Reader {
public:
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    archive* get() const { return a_; }
    // Bytes taken from the archive file(s) so far (compressed bytes).
    std::uint64_t consumed() const;
    // "ZIP", "7Z", "TAR" or "TAR" with a compression suffix (".GZ" …, known
    // from the start); otherwise empty before the first header was read.
    std::string label() const;

    // The next entry: ARCHIVE_OK, ARCHIVE_EOF, or ARCHIVE_FATAL for every
    // kind of problem. A library warning is a problem too: it is how the
    // library reports a bad checksum or a size that does not add up.
    int next_header(archive_entry** entry);
    // The next data block of the current entry, under the same rule:
    // ARCHIVE_OK with a block, ARCHIVE_EOF after the last one, or
    // ARCHIVE_FATAL.
    int data_block(const void** block, std::size_t* size, std::int64_t* offset);
    // Skips the rest of the current entry's data: ARCHIVE_OK or ARCHIVE_FATAL.
    int skip_data();

    // The translation key and the detail for the failure just reported by
    // next_header or data_block (or by the library directly). `encrypted`:
    // the current entry is encrypted; `password`: a password was given.
    std::string failure_key(bool encrypted, bool password) const;
    std::string failure_detail() const;
    // The library decompresses the entries itself (ZIP, 7z): reading ahead
    // of the writes lets decompressing and writing overlap.
    bool library_decompresses() const;
    // A password-protected 7z archive the library reads without its
    // encryption: its entries do not say they are encrypted.
    bool sevenz_encrypted() const;

private:
    friend struct ReaderOpen;
    Reader() = default;
    // Turns a failure of the library into our key and detail where we know better.
    int failed();
    // The library's tar reader found the end: the stream behind it must end cleanly.
    int at_end();
    void own_failure(const char* key, std::string detail);

    archive* a_ = nullptr;
    std::unique_ptr<ReaderInput> in_;
    std::unique_ptr<zip::Guard> zip_;
    std::string own_key_;     // set when we (not the library) found the problem
    std::string own_detail_;
    std::uint64_t entries_ = 0;
    // The current entry's declared size, checked against the data delivered.
    struct Expect {
        bool check = false;
        archive_entry* entry = nullptr;  // named only when a check fails
        std::uint64_t size = 0;
        std::uint64_t end = 0;
    } expect_;
};

// Outcome of opening: a reader, or the error key ("err.open", "err.damaged",
// "err.unsupported", "err.method", "err.7z_encrypted") with its detail.
struct Opened {
    std::unique_ptr<Reader> reader;
    std::string error;
    std::string detail;
    std::uint64_t total = 0;  // size of the file(s), also when opening failed
};

// Opens `path` (a member of a split set opens the whole set) with the zip,
// 7zip and tar formats; the password is added when not empty.
Opened open_reader(const std::string& path, const std::string& password);

// Size of a file (links followed), 0 when it cannot be read.
std::uint64_t size_on_disk(const std::string& path);

// An entry's path: its UTF-8 form, else the raw one, else "".
std::string entry_path(archive_entry* e);

}  // namespace packer::read
