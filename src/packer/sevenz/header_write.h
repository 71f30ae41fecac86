// Internal pieces of the 7z writer: the per-entry record, the header byte
// buffer with the 7z number encoding, and the header layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace packer::sevenz {

using Bytes = std::vector<unsigned char>;

// One entry of the archive, in the order its data was packed.
struct FileRec {
    std::string name;             // UTF-8, as given
    bool has_stream = false;      // contributed bytes to the packed stream
    bool is_dir = false;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::int64_t mtime = 0;       // seconds since 1970
    std::uint32_t attributes = 0; // Windows attributes with the Unix extension
    std::size_t folder = 0;       // with data: the folder holding it
};

// One folder: an LZMA2 stream over the data of its entries, for machine
// code behind the x86 branch converter.
struct FolderRec {
    bool bcj = false;
    std::uint64_t packed = 0;    // bytes of its packed stream
    std::uint64_t unpacked = 0;  // bytes of its entries' data
};

// A growing byte vector with the encodings the 7z header uses.
struct Buf {
    Bytes bytes;

    void byte(unsigned value) { bytes.push_back(static_cast<unsigned char>(value)); }
    // 7z variable-length number: below 0x80 one byte; otherwise leading one
    // bits in the first byte count the little-endian bytes that follow.
    void num(std::uint64_t value);
    // `count` bytes, little-endian.
    void le(std::uint64_t value, int count);
    void append(const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
    // One bit per flag, most significant bit first, last byte zero-padded.
    void bits(const std::vector<bool>& flags);
    // The UTF-8 text as UTF-16LE followed by a zero code unit.
    void utf16(const std::string& text);
};

constexpr unsigned char kSignature[6] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::size_t kStartHeaderSize = 32;

// Attributes of an entry: 0x8000 (Unix extension) | mode << 16, plus the
// folder bit 0x10 for folders.
std::uint32_t attributes_for(std::uint32_t mode, bool is_dir);

// Seconds since 1970 as a Windows file time (100 ns since 1601).
std::uint64_t file_time(std::int64_t seconds);

// The LZMA2 property byte: the smallest encoded size that holds `dict_size`.
unsigned char dict_byte(std::uint64_t dict_size);
// The dictionary size an LZMA2 property byte stands for; 0 when it is invalid.
std::uint64_t dict_size_of(unsigned char prop);

// The plain header that follows the packed streams, one per folder in
// folder order. The entries with data must come folder by folder, each
// folder's in the order of its stream.
Bytes header(const std::vector<FileRec>& records, const std::vector<FolderRec>& folders, unsigned char dict_prop);

// The short header that stands for a compressed one: the plain header
// (`plain_size` bytes, CRC `plain_crc`) as one LZMA2 stream of `packed_size`
// bytes stored `packed_pos` bytes after the signature header.
Bytes encoded_header(std::uint64_t packed_pos, std::uint64_t packed_size, std::uint64_t plain_size,
                     std::uint32_t plain_crc, unsigned char dict_prop);

std::uint32_t crc_of(const unsigned char* data, std::size_t length);

// The 32-byte signature header pointing at a header of the given bytes
// stored `next_offset` bytes after it.
std::array<unsigned char, kStartHeaderSize> start_header(std::uint64_t next_offset, const Bytes& next_header);

// The placeholder written first: signature, version 0.4, zeros.
std::array<unsigned char, kStartHeaderSize> placeholder();

}  // namespace packer::sevenz
