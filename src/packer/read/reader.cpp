#include "packer/read/reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "packer/common/errors.h"
#include "packer/tar/decode.h"
#include "packer/tar/decode_ahead.h"
#include "packer/sevenz/coders_read.h"
#include "packer/sevenz/methods_read.h"
#include "packer/sevenz/view.h"
#include "packer/read/sniff.h"
#include "packer/io/volumes.h"
#include "packer/zip/charset.h"
#include "packer/zip/guard.h"
#include "packer/io/sink.h"

namespace packer::read {

constexpr std::size_t kBlock = 1024 * 1024;

// The library reads through these callbacks, never from the files itself, so
// a split set is one seekable range and no volume switching happens inside it.
// A compressed tar is decompressed here and the library sees only the tar.
struct ReaderInput {
    VolumeSet volumes;
    std::uint64_t pos = 0;  // next byte handed to the library (uncompressed input)
    std::vector<unsigned char> block = std::vector<unsigned char>(kBlock);
    std::vector<unsigned char> head;  // the first bytes the library gets, for naming what it is
    std::string error;                // our own message for the last failure
    std::string error_key;            // its key when not "err.damaged"

    tar::Packing packing = tar::Packing::None;
    std::unique_ptr<tar::DecodeAhead> decoder;
    const unsigned char* pending_data = nullptr;
    std::size_t pending = 0;  // decompressed bytes at `pending_data` not yet handed out
    bool ended = false;       // the decoder reached the clean end
    std::uint64_t decoded = 0;  // decompressed bytes handed to the library or passed over at the end
    bool any_entry = false;   // the library has read an entry
    bool nonzero = false;     // while no entry was read: a non-zero byte went by
    // A 7z archive presented without its encryption, its large LZMA2
    // streams decoded by us.
    std::unique_ptr<packer::sevenz::View> sevenz;
    bool sevenz_password = false;  // it is encrypted, and a password was given
    bool sevenz_verified = false;  // the key is right: the header or an entry's data checked out
    bool sevenz_in_data = false;   // the library is reading an entry's data
    std::uint64_t sevenz_reads_before = 0;  // encrypted reads before the current header

    std::uint64_t size() const { return sevenz ? sevenz->size() : volumes.size(); }
};

namespace {

la_ssize_t input_read(archive* a, void* data, const void** buffer) {
    auto* in = static_cast<ReaderInput*>(data);
    if (in->sevenz) {
        const unsigned char* p = in->block.data();
        const long long n = in->sevenz->read_at(in->pos, in->block.size(), &p, &in->error_key, &in->error);
        if (n < 0) {
            archive_set_error(a, EIO, "%s", in->error.c_str());
            return -1;
        }
        in->pos += static_cast<std::uint64_t>(n);
        *buffer = p;
        return static_cast<la_ssize_t>(n);
    }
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

la_int64_t input_seek(archive*, void* data, la_int64_t offset, int whence) {
    auto* in = static_cast<ReaderInput*>(data);
    long long base = 0;
    if (whence == SEEK_CUR) base = static_cast<long long>(in->pos);
    if (whence == SEEK_END) base = static_cast<long long>(in->size());
    const long long next = base + offset;
    if (next < 0) return ARCHIVE_FATAL;
    in->pos = static_cast<std::uint64_t>(next);
    return next;
}

la_int64_t input_skip(archive*, void* data, la_int64_t request) {
    auto* in = static_cast<ReaderInput*>(data);
    if (request <= 0) return 0;
    const std::uint64_t left = in->pos < in->size() ? in->size() - in->pos : 0;
    const std::uint64_t step = std::min<std::uint64_t>(static_cast<std::uint64_t>(request), left);
    in->pos += step;
    return static_cast<la_int64_t>(step);
}

bool any_nonzero(const unsigned char* p, std::size_t n) {
    return std::any_of(p, p + n, [](unsigned char c) { return c != 0; });
}

// Decompressed input: the head decoded while opening first, then block by block.
la_ssize_t decoded_read(archive* a, void* data, const void** buffer) {
    auto* in = static_cast<ReaderInput*>(data);
    const unsigned char* got = in->block.data();
    long long n = 0;
    if (in->pending > 0) {
        n = static_cast<long long>(in->pending);
        got = in->pending_data;
        in->pending = 0;
    } else if (!in->ended) {
        n = in->decoder->next(&got);
        if (n < 0) {
            in->error = in->decoder->message();
            archive_set_error(a, EIO, "%s", in->error.c_str());
            return -1;
        }
        if (n == 0) in->ended = true;
    }
    in->decoded += static_cast<std::uint64_t>(n);
    *buffer = got;
    if (!in->any_entry && !in->nonzero && n > 0) in->nonzero = any_nonzero(got, static_cast<std::size_t>(n));
    return static_cast<la_ssize_t>(n);
}

// Whether the range holds anything but zero bytes.
bool volumes_nonzero(const VolumeSet& volumes, std::vector<unsigned char>& block, bool* read_error) {
    for (std::uint64_t at = 0;;) {
        const long long n = volumes.read_at(at, block.data(), block.size());
        if (n < 0) {
            *read_error = true;
            return false;
        }
        if (n == 0) return false;
        if (any_nonzero(block.data(), static_cast<std::size_t>(n))) return true;
        at += static_cast<std::uint64_t>(n);
    }
}

// A ZIP end-of-central-directory record near the end: the file means to be a ZIP.
bool has_zip_end(const VolumeSet& volumes) {
    const std::uint64_t span = std::min<std::uint64_t>(volumes.size(), 65535 + 22);
    std::vector<unsigned char> tail(static_cast<std::size_t>(span));
    const long long n = volumes.read_at(volumes.size() - span, tail.data(), tail.size());
    if (n < 4) return false;
    for (long long i = n - 4; i >= 0; --i)
        if (std::memcmp(tail.data() + i, "PK\x05\x06", 4) == 0) return true;
    return false;
}

}  // namespace

struct ReaderOpen {
    static std::unique_ptr<Reader> make() { return std::unique_ptr<Reader>(new Reader()); }
    static void attach(Reader& r, archive* a, std::unique_ptr<ReaderInput> in, const std::string& password) {
        r.a_ = a;
        r.zip_ = std::make_unique<zip::Guard>(in->volumes, password, zip::charset_override());
        r.in_ = std::move(in);
    }
};

Reader::~Reader() {
    if (a_) archive_read_free(a_);
}

std::uint64_t Reader::consumed() const {
    if (!in_) return 0;
    if (in_->decoder) return in_->decoder->consumed();
    if (in_->sevenz) return in_->sevenz->real_offset(in_->pos);
    return std::min(in_->pos, in_->volumes.size());
}

std::string Reader::label() const {
    if (in_ && in_->decoder) return tar::packing_label(in_->packing);
    const int format = archive_format(a_) & ARCHIVE_FORMAT_BASE_MASK;
    if (format == ARCHIVE_FORMAT_ZIP) return "ZIP";
    if (format == ARCHIVE_FORMAT_7ZIP) return "7Z";
    if (format == 0) return "";
    return "TAR";
}

void Reader::own_failure(const char* key, std::string detail) {
    own_key_ = key;
    own_detail_ = std::move(detail);
}

// ---- Failures: what the library reported, refined per format -------------

int Reader::failed() {
    if (!own_key_.empty()) return ARCHIVE_FATAL;
    // Our own input failed: a damaged compressed stream or a read error.
    if (!in_->error.empty()) {
        own_failure(in_->error_key.empty() ? err::kDamaged : in_->error_key.c_str(), in_->error);
        return ARCHIVE_FATAL;
    }
    const std::string text = err_text(a_);
    switch (archive_format(a_) & ARCHIVE_FORMAT_BASE_MASK) {
        case ARCHIVE_FORMAT_7ZIP: {
            std::string key, detail;
            if (sevenz::failure(text, &key, &detail)) {
                own_failure(key.c_str(), detail);
                break;
            }
            // Some coder combinations the library accepts but decodes
            // wrongly, and then calls the archive damaged.
            std::vector<std::vector<std::uint64_t>> folders;
            if (sevenz::folders(in_->volumes, &folders)) {
                detail = sevenz::unreadable(folders);
                if (!detail.empty()) own_failure(err::kMethod, detail);
            }
            // Decrypted with a wrong key the data fail to decompress or to
            // match their checksum. Once the encrypted header or one
            // entry's data checked out, the key is right and a failure is
            // damage.
            // The header reaches the library in the clear: failing on it
            // (not on data, which a link entry's header also reads) is damage.
            if (own_key_.empty() && in_->sevenz && in_->sevenz_password &&
                (in_->sevenz_in_data || in_->sevenz->encrypted_reads() != in_->sevenz_reads_before))
                own_failure(in_->sevenz_verified ? err::kDamaged : err::kPasswordWrong, text);
            break;
        }
        case ARCHIVE_FORMAT_ZIP:  // the guard sets its own key where it knows better
            // Past the two-byte password check of WinZip-AES a failure of the
            // data (its inflation, its authentication code) means changed
            // data, not (one in 65536) a wrong password. A wrong password
            // itself fails that check ("Incorrect passphrase"), a missing one
            // is "Passphrase required".
            if (zip_->aes_entry() && text.find("assphrase") == std::string::npos) own_failure(err::kDamaged, text);
            break;
        default: break;
    }
    return ARCHIVE_FATAL;
}

// The tar reader stops at the end marker and never reads what follows. A
// compressed stream is read to its end, so every checksum in it is verified
// and nothing but zero bytes may follow. A "tar" without a single entry must
// be all zero bytes: the tar reader takes any file starting with 1 KiB of
// zeros (an ISO 9660 image, for one) as an empty archive. The tar reader
// also ends quietly where the input ends at a header: a tar whose end
// marker is missing has lost its tail, as far as anyone can tell.
int Reader::at_end() {
    ReaderInput& in = *in_;
    const int format = archive_format(a_) & ARCHIVE_FORMAT_BASE_MASK;
    if (format == ARCHIVE_FORMAT_ZIP || format == ARCHIVE_FORMAT_7ZIP) {
        // An empty ZIP is a bare end record; one that starts with an entry
        // but lists none has lost its directory.
        if (entries_ == 0 && format == ARCHIVE_FORMAT_ZIP && looks_like_zip_or_7z(in.head.data(), in.head.size())) {
            own_failure(err::kDamaged, "ZIP: Eintraege ohne zentrales Verzeichnis");
            return ARCHIVE_FATAL;
        }
        return ARCHIVE_EOF;
    }
    if (in.decoder) {
        while (!in.ended) {
            const unsigned char* got = nullptr;
            const long long n = in.decoder->next(&got);
            if (n < 0) {
                own_failure(err::kDamaged, in.decoder->message());
                return ARCHIVE_FATAL;
            }
            if (n == 0) in.ended = true;
            if (n > 0) in.decoded += static_cast<std::uint64_t>(n);
            if (entries_ == 0 && !in.nonzero && n > 0) in.nonzero = any_nonzero(got, static_cast<std::size_t>(n));
        }
    } else if (entries_ == 0) {
        bool read_error = false;
        in.nonzero = volumes_nonzero(in.volumes, in.block, &read_error);
        if (read_error) {
            own_failure(err::kDamaged, std::strerror(errno));
            return ARCHIVE_FATAL;
        }
    }
    if (entries_ == 0 && in.nonzero) {
        own_failure(err::kUnsupported, sniff(in.head.data(), in.head.size()));
        return ARCHIVE_FATAL;
    }
    const std::uint64_t length = in.decoder ? in.decoded : in.volumes.size();
    if (entries_ > 0 && static_cast<std::uint64_t>(archive_read_header_position(a_)) >= length) {
        own_failure(err::kDamaged, "TAR: Archiv endet ohne Endmarke, vielleicht abgeschnitten");
        return ARCHIVE_FATAL;
    }
    return ARCHIVE_EOF;
}

// ---- Entries and their data -----------------------------------------------

int Reader::next_header(archive_entry** entry) {
    own_key_.clear();
    own_detail_.clear();
    expect_ = Expect{};
    in_->sevenz_in_data = false;
    if (in_->sevenz) in_->sevenz_reads_before = in_->sevenz->encrypted_reads();
    int h = archive_read_next_header(a_, entry);
    // The ZIP guard compares each entry with the central directory, and takes
    // over the entries it reads itself.
    if ((archive_format(a_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP)
        h = zip_->after_header(h, *entry, &own_key_, &own_detail_);
    if (h == ARCHIVE_EOF) return at_end();
    if (h != ARCHIVE_OK) return failed();
    ++entries_;
    in_->any_entry = true;
    archive_entry* e = *entry;
    // A regular file's data must match its declared size; sparse entries
    // leave holes and hard links carry no data of their own.
    if (archive_entry_filetype(e) == AE_IFREG && archive_entry_size_is_set(e) && archive_entry_size(e) >= 0 &&
        archive_entry_sparse_count(e) == 0 && !archive_entry_hardlink(e)) {
        expect_.check = true;
        expect_.entry = e;
        expect_.size = static_cast<std::uint64_t>(archive_entry_size(e));
    }
    return ARCHIVE_OK;
}

int Reader::data_block(const void** block, std::size_t* size, std::int64_t* offset) {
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
    in_->sevenz_in_data = true;
    const int d = archive_read_data_block(a_, block, size, &at);
    *offset = at;
    if (d == ARCHIVE_OK) {
        if (!expect_.check) return d;
        const std::uint64_t end = static_cast<std::uint64_t>(std::max<la_int64_t>(at, 0)) + *size;
        if (end > expect_.size) {
            own_failure(err::kDamaged, entry_path(expect_.entry) + ": Daten laenger als angegeben");
            return ARCHIVE_FATAL;
        }
        expect_.end = std::max(expect_.end, end);
        return d;
    }
    if (d == ARCHIVE_EOF) {
        if (expect_.check && expect_.end < expect_.size) {
            own_failure(err::kDamaged, entry_path(expect_.entry) + ": Daten kuerzer als angegeben");
            return ARCHIVE_FATAL;
        }
        if (expect_.check && expect_.size > 0) in_->sevenz_verified = true;
        return d;
    }
    return failed();
}

int Reader::skip_data() {
    if (zip_->own_entry()) return ARCHIVE_OK;
    in_->sevenz_in_data = true;
    if (archive_read_data_skip(a_) == ARCHIVE_OK) return ARCHIVE_OK;
    return failed();
}

std::string Reader::failure_key(bool encrypted, bool password) const {
    if (!own_key_.empty()) return own_key_;
    if (encrypted) return password ? err::kPasswordWrong : err::kPassword;
    return err::kDamaged;
}

bool Reader::sevenz_encrypted() const { return in_ && in_->sevenz && in_->sevenz->encrypted(); }

bool Reader::library_decompresses() const {
    if (!in_ || in_->decoder) return false;
    return in_->sevenz || looks_like_zip_or_7z(in_->head.data(), in_->head.size());
}

std::string Reader::failure_detail() const { return own_detail_.empty() ? err_text(a_) : own_detail_; }

// ---- Opening ----------------------------------------------------------------

namespace {

// Reads on in a stream the library refused, up to a bound: whether the
// compression reports damage there.
bool stream_damage(const ReaderInput& in, std::string* message) {
    constexpr std::uint64_t kLook = 32ull * 1024 * 1024;
    if (in.ended) return false;
    for (std::uint64_t seen = 0; seen < kLook;) {
        const unsigned char* got = nullptr;
        const long long n = in.decoder->next(&got);
        if (n < 0) {
            *message = in.decoder->message();
            return true;
        }
        if (n == 0) return false;
        seen += static_cast<std::uint64_t>(n);
    }
    return false;
}

// Why the library refused to open: damage to something that means to be an
// archive we read, or a format we do not read at all.
void refused(const ReaderInput& in, archive* a, Opened* out) {
    const unsigned char* head = in.head.data();
    const std::size_t n = in.head.size();
    if (!in.error.empty()) {
        out->error = in.decoder ? err::kDamaged : err::kOpen;
        out->detail = in.error;
        return;
    }
    if (in.decoder) {
        // Only tar comes compressed: a tar header the library refuses is
        // damage, and so is damage further on in the stream, which can
        // garble what looks like the start.
        if (looks_like_tar(head, n)) {
            out->error = err::kDamaged;
            out->detail = err_text(a);
            return;
        }
        std::string damage;
        if (stream_damage(in, &damage)) {
            out->error = err::kDamaged;
            out->detail = damage;
            return;
        }
        out->error = err::kUnsupported;
        out->detail = sniff(head, n);
        return;
    }
    if (looks_like_zip_or_7z(head, n) || looks_like_tar(head, n) || has_zip_end(in.volumes)) {
        out->error = err::kDamaged;
        out->detail = err_text(a);
        return;
    }
    out->error = err::kUnsupported;
    out->detail = sniff(head, n);
}

// Sets up decompression when the input starts with a compression signature
// and decodes the first block; false with the error filled in otherwise.
bool start_decoding(ReaderInput& in, Opened* out) {
    auto source = std::make_unique<tar::Source>(in.volumes);
    auto decoder = tar::make_decoder(in.packing, *source, &out->detail);
    if (!decoder) {
        out->error = err::kOpen;
        return false;
    }
    in.decoder = std::make_unique<tar::DecodeAhead>(std::move(source), std::move(decoder));
    const unsigned char* got = nullptr;
    const long long n = in.decoder->next(&got);
    if (n < 0) {
        out->error = err::kDamaged;
        out->detail = in.decoder->message();
        return false;
    }
    if (n == 0) in.ended = true;
    in.pending = static_cast<std::size_t>(n);
    in.pending_data = got;
    in.head.assign(got, got + std::min(in.pending, kSniffBytes));
    // One layer only: compressed data inside is not a tar.
    if (tar::detect_packing(in.head.data(), in.head.size()) != tar::Packing::None) {
        out->error = err::kUnsupported;
        out->detail = "komprimierte Daten in komprimierten Daten";
        return false;
    }
    return true;
}

// A 7z archive the library reads through a view: without the encryption,
// with large LZMA2 streams decoded by us. False when it cannot be opened (no
// password for an encrypted list of names, a wrong one …).
bool open_sevenz(ReaderInput& in, const std::string& password, Opened* out) {
    switch (packer::sevenz::open(in.volumes, password, &in.sevenz, &out->error, &out->detail)) {
        case packer::sevenz::Outcome::Failed: return false;
        case packer::sevenz::Outcome::Ready:
            in.sevenz_password = !password.empty() && in.sevenz->encrypted();
            in.sevenz_verified = in.sevenz->key_checked();
            return true;
        default: return true;
    }
}

}  // namespace

Opened open_reader(const std::string& path, const std::string& password) {
    Opened out;
    std::vector<std::string> parts;
    if (!split_parts(path, &parts, nullptr)) parts = {path};
    auto in = std::make_unique<ReaderInput>();
    if (!in->volumes.open(parts, &out.detail)) {
        for (const auto& p : parts) out.total += size_on_disk(p);
        out.error = err::kOpen;
        return out;
    }
    out.total = in->volumes.size();

    in->head.resize(kSniffBytes);
    const long long got = in->volumes.read_at(0, in->head.data(), in->head.size());
    if (got < 0) {
        out.error = err::kOpen;
        out.detail = parts.front() + ": " + std::strerror(errno);
        return out;
    }
    in->head.resize(static_cast<std::size_t>(got));
    in->packing = tar::detect_packing(in->head.data(), in->head.size());
    if (in->packing != tar::Packing::None && !start_decoding(*in, &out)) return out;
    if (in->packing == tar::Packing::None && !open_sevenz(*in, password, &out)) return out;

    archive* a = archive_read_new();
    if (!a) {
        out.error = err::kOpen;
        out.detail = std::strerror(ENOMEM);
        return out;
    }
    auto reader = ReaderOpen::make();
    if (in->decoder) {
        // Compressed input is tar or nothing; the library gets no filters.
        archive_read_support_format_tar(a);
        archive_read_set_callback_data(a, in.get());
        archive_read_set_read_callback(a, decoded_read);
    } else {
        // The seekable ZIP reader works from the central directory; the
        // streaming one would take a ZIP whose directory is cut off.
        // A 7z archive seen through our view is 7z for sure; no other
        // reader takes a look (it would read encrypted data).
        if (!in->sevenz) archive_read_support_format_zip_seekable(a);
        archive_read_support_format_7zip(a);
        if (!in->sevenz) archive_read_support_format_tar(a);
        archive_read_set_callback_data(a, in.get());
        archive_read_set_read_callback(a, input_read);
        archive_read_set_seek_callback(a, input_seek);
        archive_read_set_skip_callback(a, input_skip);
    }
    if (!password.empty()) archive_read_add_passphrase(a, password.c_str());
    ReaderInput* raw = in.get();
    ReaderOpen::attach(*reader, a, std::move(in), password);
    if (archive_read_open1(a) != ARCHIVE_OK) {
        refused(*raw, a, &out);
        return out;
    }
    out.reader = std::move(reader);
    return out;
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

}  // namespace packer::read
