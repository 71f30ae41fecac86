// Reads the data of one small ZIP entry in full on our own: WinZip AES
// (verifier, counter mode, authentication code) or ZipCrypto (12-byte header
// with its check byte), then stored or raw deflate, then the CRC-32 where the
// format carries one. Used for symbolic links, whose targets the library
// either leaves encrypted or refuses to read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "packer/zip/directory.h"

namespace packer::zip {

// The traditional PKWARE stream cipher.
class ZipCrypto {
public:
    explicit ZipCrypto(const std::string& password);
    void decrypt(unsigned char* data, std::size_t length);
    void encrypt(unsigned char* data, std::size_t length);

private:
    void update(unsigned char plain);
    unsigned char stream_byte() const;
    std::uint32_t keys_[3];
};

struct SmallData {
    std::string data;
    std::string error;   // translation key; empty when `data` is good
    std::string detail;
};

// The entry's data, at most `limit` bytes after decompression. `password`
// may be empty; an encrypted entry then fails with "err.password".
SmallData read_small(const VolumeSet& volumes, const DirEntry& entry, const LocalHeader& local,
                     const std::string& password, std::size_t limit);

}  // namespace packer::zip
