// Engine-internal: a 7z archive as the library sees it, rewritten where we
// do better ourselves. A password-protected one comes without encryption:
// the header is rewritten without the AES coders (and decrypted first when
// it is encrypted itself); the packed streams are decrypted as they are
// read. A large LZMA2 stream comes decoded, as stored data: we decode it on
// every core (parallel_read.h), the library alone would use one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "packer/sevenz/aes_read.h"
#include "packer/sevenz/parallel_read.h"
#include "packer/sevenz/x86_read.h"

namespace pcompress {
class OrderedPool;
}

namespace packer {

class VolumeSet;

namespace sevenz {

// LZMA2 streams shorter than this stay with the library.
inline constexpr std::uint64_t kMinDecoded = 4ull << 20;

class View {
public:
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Size of the archive as presented.
    std::uint64_t size() const { return size_; }
    // The archive is password-protected (its data or its header).
    bool encrypted() const { return encrypted_; }
    // How many LZMA2 streams we decode ourselves.
    std::size_t decoded_streams() const { return decoded_.size(); }
    // The password was proven right: the encrypted header decoded to its checksum.
    bool key_checked() const { return key_checked_; }
    // How many reads of encrypted data there were so far.
    std::uint64_t encrypted_reads() const { return encrypted_reads_; }
    // Up to `n` bytes at `pos` (fewer at a boundary inside), which `data`
    // points to until the next call; 0 at the end; -1 with `key`
    // ("err.password" when the data needs a password not given, else
    // "err.damaged") and `error` set.
    long long read_at(std::uint64_t pos, std::size_t n, const unsigned char** data, std::string* key,
                      std::string* error);
    // Where in the archive file(s) the presented position `pos` lies (for
    // decoded data an estimate), for progress.
    std::uint64_t real_offset(std::uint64_t pos) const;

private:
    friend struct Builder;
    struct Segment {
        std::uint64_t start = 0;  // in the presented archive
        std::uint64_t length = 0;
        enum Kind { Bytes, Stored, Encrypted, Decoded } kind = Bytes;
        std::uint64_t real = 0;  // Stored, Encrypted, Decoded: offset in the volumes; Bytes: offset in bytes_
        bool keyed = false;
        packer::sevenz::Key key{};
        std::array<unsigned char, 16> iv{};
        std::size_t stream = 0;  // Decoded: index in decoded_
        bool x86 = false;        // Decoded: the branch converter is undone after it
    };
    explicit View(const VolumeSet& volumes);
    const Segment& segment_at(std::uint64_t pos) const;
    long long read_encrypted(const Segment& s, std::uint64_t at, std::size_t n, const unsigned char** data,
                             std::string* key, std::string* error);
    long long read_decoded(const Segment& s, std::uint64_t at, std::size_t n, const unsigned char** data,
                           std::string* key, std::string* error);

    const VolumeSet& volumes_;
    std::string bytes_;  // start header and rewritten header
    std::vector<Segment> segments_;
    std::uint64_t size_ = 0;
    bool encrypted_ = false;
    bool key_checked_ = false;
    std::uint64_t encrypted_reads_ = 0;
    std::vector<unsigned char> scratch_;
    std::vector<unsigned char> out_;
    std::vector<packer::sevenz::Stream> decoded_;
    int workers_ = 1;
    // Started at the first read of decoded data; one stream decodes at a
    // time. The pool goes last: its workers may still hold cancelled jobs.
    std::unique_ptr<pcompress::OrderedPool> pool_;
    std::unique_ptr<packer::sevenz::Decoder> decoder_;
    std::unique_ptr<packer::sevenz::Undo> undo_;  // over decoder_, for an x86 stream
    std::size_t active_ = 0;  // the stream decoder_ decodes
};

enum class Outcome {
    Untouched,  // nothing we present otherwise: the library reads the file itself
    Ready,      // `view` presents the archive without encryption and with large LZMA2 streams decoded
    Failed,     // `key`/`detail` say why (no password, wrong password …)
};

// Looks at the 7z archive in `volumes` (which must outlive the view).
Outcome open(const VolumeSet& volumes, const std::string& password, std::unique_ptr<View>* view, std::string* key,
             std::string* detail);

}  // namespace sevenz
}  // namespace packer
