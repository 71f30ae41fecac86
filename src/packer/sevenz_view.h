// Engine-internal: a password-protected 7z archive as the library sees it,
// without encryption. The header is rewritten without the AES coders (and
// decrypted first when it is encrypted itself); the packed streams are
// decrypted as they are read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "packer/sevenz_aes.h"

namespace packer {

class VolumeSet;

namespace sevenz_view {

class View {
public:
    // Size of the archive as presented.
    std::uint64_t size() const { return size_; }
    // The password was proven right: the encrypted header decoded to its checksum.
    bool key_checked() const { return key_checked_; }
    // How many reads of encrypted data there were so far.
    std::uint64_t encrypted_reads() const { return encrypted_reads_; }
    // Up to `n` bytes at `pos` (fewer at a boundary inside); 0 at the end;
    // -1 with `key` ("err.password" when the data needs a password not
    // given, else "err.damaged") and `error` set.
    long long read_at(std::uint64_t pos, unsigned char* buffer, std::size_t n, std::string* key, std::string* error);

private:
    friend struct Builder;
    struct Segment {
        std::uint64_t start = 0;  // in the presented archive
        std::uint64_t length = 0;
        enum Kind { Bytes, Stored, Encrypted } kind = Bytes;
        std::uint64_t real = 0;  // Stored, Encrypted: offset in the volumes; Bytes: offset in bytes_
        bool keyed = false;
        sevenz_aes::Key key{};
        std::array<unsigned char, 16> iv{};
    };
    View(const VolumeSet& volumes) : volumes_(volumes) {}
    long long read_encrypted(const Segment& s, std::uint64_t at, unsigned char* buffer, std::size_t n,
                             std::string* key, std::string* error);

    const VolumeSet& volumes_;
    std::string bytes_;  // start header and rewritten header
    std::vector<Segment> segments_;
    std::uint64_t size_ = 0;
    bool key_checked_ = false;
    std::uint64_t encrypted_reads_ = 0;
    std::vector<unsigned char> scratch_;
};

enum class Outcome {
    Untouched,  // no encryption we handle: the library reads the file itself
    Ready,      // `view` presents the archive without encryption
    Failed,     // `key`/`detail` say why (no password, wrong password …)
};

// Looks at the 7z archive in `volumes` (which must outlive the view).
Outcome open(const VolumeSet& volumes, const std::string& password, std::unique_ptr<View>* view, std::string* key,
             std::string* detail);

}  // namespace sevenz_view
}  // namespace packer
