// Our own view of a ZIP archive's structure: the end records, the central
// directory with every entry's fields and extras, and the local headers.
// The library does the ordinary reading; this view lets the reader cross-check
// what the library reports, name methods it cannot read, and read the few
// entries (symbolic links) it gets wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace packer {
class VolumeSet;
}

namespace packer::zip {

// General-purpose flag bits.
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDescriptor = 0x0008;
constexpr std::uint16_t kFlagStrong = 0x0040;
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint16_t kFlagMaskedDirectory = 0x2000;

constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kMethodAes = 99;

// The WinZip AES extra field (0x9901).
struct AesExtra {
    bool present = false;
    std::uint16_t version = 0;  // 1: AE-1 (with CRC), 2: AE-2 (CRC is 0)
    std::uint8_t strength = 0;  // 1: AES-128, 2: AES-192, 3: AES-256
    std::uint16_t method = 0;   // the compression method under the encryption
};

struct DirEntry {
    std::string name;  // raw bytes as stored
    // The UTF-8 name of an Info-ZIP Unicode Path field whose CRC matches
    // the stored name; empty without one.
    std::string unicode_name;
    std::uint16_t made_by = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dos_time = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t uncompressed = 0;
    std::uint64_t local_offset = 0;
    std::uint32_t external = 0;
    AesExtra aes;

    bool encrypted() const { return (flags & kFlagEncrypted) != 0; }
    // The method of the data once decrypted.
    std::uint16_t data_method() const { return method == kMethodAes && aes.present ? aes.method : method; }
    // Unix file type bits when the entry was made on Unix, else 0.
    std::uint32_t unix_type() const;
    bool is_symlink() const;
    bool is_dir() const;
};

struct LocalHeader {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t uncompressed = 0;
    AesExtra aes;
    std::uint64_t data_offset = 0;  // first byte after the header
};

struct Directory {
    std::vector<DirEntry> entries;  // in directory order
    std::string comment;
    std::uint64_t offset = 0;  // where the directory starts
    std::uint64_t size = 0;
};

// Finds the end record (searching back over a comment), follows the ZIP64
// locator where there is one and parses every directory entry. False with a
// German detail when the structure does not hold together.
bool read_directory(const VolumeSet& volumes, Directory* out, std::string* error);

// The local header of `entry`; false with a detail when it is missing or cut.
bool read_local(const VolumeSet& volumes, const DirEntry& entry, LocalHeader* out, std::string* error);

// Exactly `length` bytes at `offset` of the archive, or false.
bool read_exact(const VolumeSet& volumes, std::uint64_t offset, std::size_t length, std::string* out);

// A readable name of a compression method ("Deflate64", "LZMA" …).
std::string method_name(std::uint16_t method);

// Empty when the library can read the entry's data; otherwise a detail that
// names the method or encryption it cannot read.
std::string unreadable_method(const DirEntry& entry);

}  // namespace packer::zip
