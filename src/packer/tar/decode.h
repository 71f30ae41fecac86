// Engine-internal: our own decompression of compressed tar streams. The
// library's tar reader sees only the decompressed bytes; every check the
// compressed format carries (CRCs, sizes, content checksums) is verified here,
// and a stream that is cut or followed by anything but zero bytes is damage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace packer {
class VolumeSet;
}

namespace packer::tar {

// The compressions a tar may come in.
enum class Packing { None, Gzip, Bzip2, Xz, Lzma, Zstd, Lz4 };

// A skippable frame (zstd and LZ4 share them): 0x184D2A5? little-endian.
bool skippable_frame(const unsigned char* p, std::size_t n);

// The compression whose signature starts `head` (`n` bytes), else None.
Packing detect_packing(const unsigned char* head, std::size_t n);
// "TAR.GZ" and so on; "TAR" for None.
const char* packing_label(Packing p);

// The compressed bytes of a volume set, read front to back in large blocks.
class Source {
public:
    explicit Source(const VolumeSet& volumes);

    // At least `n` unread bytes in the buffer when the input still has them;
    // the number available. 0 at the end or on a read error (see error()).
    std::size_t peek(std::size_t n);
    // At least one unread byte; false at the end or on a read error.
    bool fill() { return peek(1) > 0; }
    const unsigned char* data() const { return buf_.data() + at_; }
    std::size_t avail() const { return end_ - at_; }
    void take(std::size_t n) { at_ += n; }
    // Bytes read from the files so far.
    std::uint64_t consumed() const { return read_; }
    // True when nothing but zero bytes is left; reads to the end.
    bool rest_is_zero();
    const std::string& error() const { return error_; }

private:
    const VolumeSet& volumes_;
    std::vector<unsigned char> buf_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    std::uint64_t read_ = 0;
    std::string error_;
};

// One decompressor over a Source.
class Decoder {
public:
    virtual ~Decoder() = default;
    // Up to `cap` decompressed bytes into `out`: how many, 0 after the clean
    // end of the whole stream, -1 on damage (message() says what).
    virtual long long read(unsigned char* out, std::size_t cap) = 0;
    const std::string& message() const { return message_; }
    const char* name() const { return name_; }

protected:
    Decoder(Source& source, const char* name) : src_(source), name_(name) {}
    // After the end of one member (frame, stream): 1 when another member
    // starts (`starts` tells by its first bytes), 0 when only zero bytes
    // follow up to the end, -1 with the message set on anything else.
    int after_member(bool (*starts)(const unsigned char* p, std::size_t n));
    long long fail(const std::string& what);
    // The stream ended inside a member: a read error or a cut.
    long long cut();

    Source& src_;
    const char* name_;
    std::string message_;
    bool done_ = false;
};

// A decoder of type D over `source`, started; nullptr (message in `error`)
// when the library refuses to start.
template <class D, class... Args>
std::unique_ptr<Decoder> started(Source& source, std::string* error, Args... args) {
    auto d = std::make_unique<D>(source, args...);
    if (d->start()) return d;
    if (error) *error = std::string(d->name()) + ": Bibliothek startet nicht";
    return nullptr;
}

// Decoders; nullptr (message in `error`) when the library refuses to start.
std::unique_ptr<Decoder> make_decoder(Packing p, Source& source, std::string* error);
std::unique_ptr<Decoder> make_gzip_decoder(Source& source, std::string* error);
std::unique_ptr<Decoder> make_bzip2_decoder(Source& source, std::string* error);
std::unique_ptr<Decoder> make_xz_decoder(Source& source, bool legacy_lzma, std::string* error);
std::unique_ptr<Decoder> make_zstd_decoder(Source& source, std::string* error);
std::unique_ptr<Decoder> make_lz4_decoder(Source& source, std::string* error);

}  // namespace packer::tar
