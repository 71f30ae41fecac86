/*
 * Opens an archive, whole or split across volumes, through libarchive, reading only through custom
 * read, seek and skip callbacks over one VolumeSet, and wraps the handle in a Reader that hands
 * out headers and data blocks. open_reader builds the ReaderInput, registers filters, formats and
 * the passphrase, then gives the handle and input to the Reader before opening, so the Reader owns
 * the handle on every later exit. For ZIP archives each header result passes through a zip::Guard,
 * which can take over an entry and supply its own failure key and detail; failure_key and
 * failure_detail prefer those over the library's.
 */
#include "packer/reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "packer/volumes.h"
#include "packer/zip_guard.h"
#include "writers/sink.h"

namespace packer {

// Size of the one buffer that each read callback fills and hands to the library.
constexpr std::size_t kBlock = 1024 * 1024;

// The library reads through these callbacks, never from the files itself, so
// a split set is one seekable range and no volume switching happens inside it.
struct ReaderInput {
    VolumeSet volumes;
    // Advanced by reads and skips and set by seeks; consumed() reports it as progress against
    // volumes.size().
    std::uint64_t pos = 0;  // next byte handed to the library
    std::vector<unsigned char> block = std::vector<unsigned char>(kBlock);
    std::string error;      // our own message for the last failure
};

namespace {

// Fills the block from the current position and returns the byte count; on failure it records the
// system error both here and in the library, so open_reader can show this message instead of the
// library's.
la_ssize_t input_read(archive* a, void* data, const void** buffer) {
    auto* in = static_cast<ReaderInput*>(data);
    const long long n = in->volumes.read_at(in->pos, in->block.data(), in->block.size());
    if (n < 0) {
        in->error = std::strerror(errno);
        archive_set_error(a, errno, "%s", in->error.c_str());
        return -1;
    }
    in->pos += static_cast<std::uint64_t>(n);
    *buffer = in->block.data();
    return static_cast<la_ssize_t>(n);
}

// SEEK_SET keeps base 0; only a negative target is refused, and the new position is returned as
// the library expects.
la_int64_t input_seek(archive*, void* data, la_int64_t offset, int whence) {
    auto* in = static_cast<ReaderInput*>(data);
    long long base = 0;
    if (whence == SEEK_CUR) base = static_cast<long long>(in->pos);
    if (whence == SEEK_END) base = static_cast<long long>(in->volumes.size());
    const long long next = base + offset;
    if (next < 0) return ARCHIVE_FATAL;
    in->pos = static_cast<std::uint64_t>(next);
    return next;
}

// Skips at most the bytes left in the set, so the position never passes the end; for example, a
// set of 100 bytes at position 90 with a request of 50 skips 10 and returns 10.
la_int64_t input_skip(archive*, void* data, la_int64_t request) {
    auto* in = static_cast<ReaderInput*>(data);
    if (request <= 0) return 0;
    const std::uint64_t left = in->pos < in->volumes.size() ? in->volumes.size() - in->pos : 0;
    const std::uint64_t step = std::min<std::uint64_t>(static_cast<std::uint64_t>(request), left);
    in->pos += step;
    return static_cast<la_int64_t>(step);
}

}  // namespace

// Builds a Reader and fills its members from outside the class.
struct ReaderOpen {
    static std::unique_ptr<Reader> make() { return std::unique_ptr<Reader>(new Reader()); }
    static void attach(Reader& r, archive* a, std::unique_ptr<ReaderInput> in, const std::string& password) {
        r.a_ = a;
        // The Guard is built from the volumes before `in` is moved, since `in` is empty after the
        // move.
        r.zip_ = std::make_unique<zip::Guard>(in->volumes, password);
        r.in_ = std::move(in);
    }
};

void ReaderFree::operator()(archive* a) const {
    if (a) archive_read_free(a);
}

Reader::~Reader() {
    if (a_) archive_read_free(a_);
}

std::uint64_t Reader::consumed() const { return in_ ? in_->pos : 0; }

std::uint64_t Reader::total() const { return in_ ? in_->volumes.size() : 0; }

const std::vector<std::string>& Reader::volumes() const { return in_->volumes.paths(); }

// Format 0 means no format has been detected yet; any other format than ZIP and 7Z is tar, the
// only remaining one registered.
std::string Reader::label() const {
    const int format = archive_format(a_) & ARCHIVE_FORMAT_BASE_MASK;
    if (format == ARCHIVE_FORMAT_ZIP) return "ZIP";
    if (format == ARCHIVE_FORMAT_7ZIP) return "7Z";
    if (format == 0) return "";
    // Filter 0 is the one directly under the format reader.
    const char* suffix = "";
    // With one filter the data is uncompressed; for a .tar.gz the count is 2, filter 0 is gzip,
    // and the label is "TAR.GZ".
    if (archive_filter_count(a_) > 1) {
        switch (archive_filter_code(a_, 0)) {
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

int Reader::next_header(archive_entry** entry) {
    // Cleared per entry so that a key from an earlier entry never reaches failure_key for this
    // one.
    own_key_.clear();
    own_detail_.clear();
    const int h = archive_read_next_header(a_, entry);
    if ((archive_format(a_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP)
        return zip_->after_header(h, *entry, &own_key_, &own_detail_);
    // Warnings and retries from a non-ZIP header count as fatal, like real failures.
    if (h == ARCHIVE_OK || h == ARCHIVE_EOF) return h;
    return ARCHIVE_FATAL;
}

int Reader::data_block(const void** block, std::size_t* size, std::int64_t* offset) {
    // An entry taken over by the Guard has no data in the library: with no data key it reads as
    // empty, else its key and detail are kept for failure_key and failure_detail.
    if (zip_->own_entry()) {
        *block = nullptr;
        *size = 0;
        *offset = 0;
        if (zip_->data_key().empty()) return ARCHIVE_EOF;
        own_key_ = zip_->data_key();
        own_detail_ = zip_->data_detail();
        return ARCHIVE_FATAL;
    }
    la_int64_t at = 0;
    const int d = archive_read_data_block(a_, block, size, &at);
    *offset = at;
    if (d == ARCHIVE_OK || d == ARCHIVE_EOF) return d;
    return ARCHIVE_FATAL;
}

// Entries owned by the Guard have nothing queued in the library, so there is nothing to skip.
int Reader::skip_data() { return zip_->own_entry() ? ARCHIVE_OK : archive_read_data_skip(a_); }

// The Guard's key wins; an encrypted entry fails as a wrong password when one was given, else as a
// missing one.
std::string Reader::failure_key(bool encrypted, bool password) const {
    if (!own_key_.empty()) return own_key_;
    if (encrypted) return password ? "err.password_wrong" : "err.password";
    return "err.damaged";
}

std::string Reader::failure_detail() const { return own_detail_.empty() ? err_text(a_) : own_detail_; }

Opened open_reader(const std::string& path, const std::string& password) {
    Opened out;
    std::vector<std::string> parts;
    // A path that is not part of a split set opens as a set of one.
    if (!split_parts(path, &parts, nullptr)) parts = {path};
    auto in = std::make_unique<ReaderInput>();
    if (!in->volumes.open(parts, &out.detail)) {
        // Even when opening fails, the summed sizes of the parts that can be stat'ed still give
        // callers a total.
        for (const auto& p : parts) out.total += size_on_disk(p);
        out.error = "err.open";
        return out;
    }
    out.total = in->volumes.size();

    archive* a = archive_read_new();
    if (!a) {
        out.error = "err.open";
        out.detail = std::strerror(ENOMEM);
        return out;
    }
    auto reader = ReaderOpen::make();
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_zstd(a);
    archive_read_support_filter_lz4(a);
    archive_read_support_format_zip(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_tar(a);
    if (!password.empty()) archive_read_add_passphrase(a, password.c_str());
    archive_read_set_callback_data(a, in.get());
    archive_read_set_read_callback(a, input_read);
    archive_read_set_seek_callback(a, input_seek);
    archive_read_set_skip_callback(a, input_skip);
    // Kept because `in` is moved into the Reader, yet its error text is needed if opening fails.
    ReaderInput* raw = in.get();
    ReaderOpen::attach(*reader, a, std::move(in), password);
    // Results below ARCHIVE_WARN are failures; returning then destroys the Reader, which frees the
    // handle.
    if (archive_read_open1(a) < ARCHIVE_WARN) {
        out.error = "err.open";
        out.detail = raw->error.empty() ? err_text(a) : raw->error;
        return out;
    }
    out.reader = std::move(reader);
    return out;
}

// stat follows symbolic links; any failure gives 0.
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
