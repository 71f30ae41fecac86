// Pieces of the ZIP writer shared between its source files (and its tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "packer/common/types.h"
#include "packer/io/input_item.h"

class Sink;

namespace packer::zip {

using Bytes = std::vector<unsigned char>;

// Little-endian appender.
struct Buf {
    Bytes bytes;
    void u8(std::uint32_t v) { bytes.push_back(static_cast<unsigned char>(v)); }
    void u16(std::uint32_t v) {
        for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void raw(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
};

// Where the classic 32-bit and 16-bit fields end. The tests lower these to
// reach the ZIP64 paths without writing gigabytes.
struct Limits {
    // An entry expected to be larger gets ZIP64 sizes in its local header.
    std::uint64_t zip64_entry = 0xFFFEFFFFull;
    // The largest value a classic 32-bit field carries; above it the field
    // reads 0xFFFFFFFF and a ZIP64 extra holds the value.
    std::uint64_t field_max = 0xFFFFFFFEull;
    // The largest entry count of the classic end record.
    std::uint64_t count_max = 65534;
};

struct Aes;

// One archive entry, shared by the producer and the pool's jobs.
struct Entry {
    std::string name;
    std::uint64_t local_offset = 0;
    std::uint64_t uncompressed = 0;
    std::uint64_t compressed = 0;
    std::uint32_t crc = 0;
    std::uint16_t method = 0;
    std::uint16_t gp_flags = 0x0800;
    std::uint16_t dos_time = 0;
    std::uint16_t dos_date = 0;
    std::int64_t mtime = 0;
    std::uint32_t attributes = 0;
    bool zip64 = false;
    bool encrypted = false;
    bool link = false;  // its data is a link target, no file data the progress counts
    std::uint64_t zip64_extra_offset = 0;
    std::shared_ptr<Aes> aes;
};

// MS-DOS time and date of the local time of `mtime`; years before 1980 give
// 1980-01-01 00:00, years after 2107 the last moment of 2107.
void dos_time_date(std::int64_t mtime, std::uint16_t& time, std::uint16_t& date);

// The local header with zeroed CRC and sizes; sets zip64_extra_offset.
Bytes local_header(Entry& e);
// The 12 bytes at offset 14 of the local header once the data is known.
Bytes local_sizes(const Entry& e);
// The ZIP64 size pair of the local header (uncompressed, compressed).
Bytes local_zip64_sizes(const Entry& e);
Bytes central_header(const Entry& e, const Limits& limits);
// ZIP64 end record and locator when needed, then the classic end record.
Bytes end_records(std::uint64_t count, std::uint64_t cd_start, std::uint64_t cd_size, const Limits& limits);

// One piece of an entry's data after the worker has seen it.
struct Piece {
    Bytes out;                  // deflated or copied bytes
    std::uint32_t crc = 0;      // CRC-32 of the input
    std::uint64_t length = 0;   // input length
    bool ok = true;             // false when zlib failed
};

// CRC of `in` (when `crc` is set; else it stays 0) and its raw deflate
// (primed with `dict`, ending with a sync flush unless `last`), or a plain
// copy when `deflate` is false.
void compress_piece(const Bytes& in, const Bytes& dict, int level, bool deflate, bool last, bool crc, Piece& out);

packer::Result write_with_limits(const std::vector<zipw::Item>& items, Sink* sink, int level,
                                 const std::string& password, int threads, packer::Progress* progress,
                                 const Limits& limits);

}  // namespace packer::zip
