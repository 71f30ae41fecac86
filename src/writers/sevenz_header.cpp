// Layout of the 7z header and the signature header that points at it.
#include "writers/sevenz_header.h"

#include <zlib.h>

#include <algorithm>

#include "writers/sevenz_ids.h"

namespace sevenz {

namespace {


constexpr unsigned kLzma2Id = 0x21;
// Coder flags: one-byte codec id, properties follow.
constexpr unsigned kCoderFlags = 0x21;

// zlib CRC-32, started from the library's initial value.
std::uint32_t crc_of(const unsigned char* data, std::size_t length) {
    return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(length)));
}

// Writes the main streams info for one solid folder: a single pack stream of packed_size bytes
// whose one coder (LZMA2, one property byte dict_prop) unpacks to the total size of every record
// with data. Only records with has_stream count, in record order, so this order must match both
// the compressed data and files_info.
void streams_info(Buf& h, const std::vector<FileRec>& records, std::uint64_t packed_size,
                  unsigned char dict_prop) {
    std::vector<const FileRec*> with_data;
    std::uint64_t unpacked = 0;
    for (const auto& r : records) {
        if (!r.has_stream) continue;
        with_data.push_back(&r);
        unpacked += r.size;
    }

    h.byte(kMainStreamsInfo);

    h.byte(kPackInfo);
    h.num(0);  // pack position
    h.num(1);  // one pack stream
    h.byte(kSize);
    h.num(packed_size);
    h.byte(kEnd);

    h.byte(kUnpackInfo);
    h.byte(kFolder);
    h.num(1);     // one folder
    h.byte(0);    // not external
    h.num(1);     // one coder
    h.byte(kCoderFlags);
    h.byte(kLzma2Id);
    h.num(1);     // property size
    h.byte(dict_prop);
    h.byte(kCodersUnpackSize);
    h.num(unpacked);
    h.byte(kEnd);

    // Sub-stream sizes list every file but the last, which the reader derives from the folder's
    // unpack size. For data files of 10, 20 and 30 bytes the folder unpacks to 60, and only 10 and
    // 20 are written.
    h.byte(kSubStreamsInfo);
    h.byte(kNumUnpackStream);
    h.num(with_data.size());
    if (with_data.size() > 1) {
        h.byte(kSize);
        for (std::size_t i = 0; i + 1 < with_data.size(); ++i) h.num(with_data[i]->size);
    }
    h.byte(kCrc);
    h.byte(1);  // all defined
    for (const FileRec* r : with_data) h.le(r->crc, 4);
    h.byte(kEnd);

    h.byte(kEnd);
}

void property(Buf& h, unsigned id, const Buf& data) {
    h.byte(id);
    h.num(data.bytes.size());
    h.append(data.bytes);
}

void files_info(Buf& h, const std::vector<FileRec>& records) {
    h.byte(kFilesInfo);
    h.num(records.size());

    // empty_stream holds one bit per record; empty_file holds one bit per record without data, set
    // for files and clear for folders. For a data file, a folder and an empty file they become
    // 0,1,1 and 0,1. Each property is written only when some bit is set.
    std::vector<bool> empty_stream;
    std::vector<bool> empty_file;
    bool any_empty = false;
    bool any_empty_file = false;
    for (const auto& r : records) {
        empty_stream.push_back(!r.has_stream);
        if (r.has_stream) continue;
        any_empty = true;
        empty_file.push_back(!r.is_dir);
        if (!r.is_dir) any_empty_file = true;
    }
    if (any_empty) {
        Buf bits;
        bits.bits(empty_stream);
        property(h, kEmptyStream, bits);
    }
    if (any_empty_file) {
        Buf bits;
        bits.bits(empty_file);
        property(h, kEmptyFile, bits);
    }

    Buf names;
    names.byte(0);  // not external
    for (const auto& r : records) names.utf16(r.name);
    property(h, kName, names);

    Buf times;
    times.byte(1);  // all defined
    times.byte(0);  // not external
    for (const auto& r : records) times.le(file_time(r.mtime), 8);
    property(h, kMTime, times);

    Buf attributes;
    attributes.byte(1);  // all defined
    attributes.byte(0);  // not external
    for (const auto& r : records) attributes.le(r.attributes, 4);
    property(h, kAttributes, attributes);

    h.byte(kEnd);
}

}  // namespace

Bytes header(const std::vector<FileRec>& records, std::uint64_t packed_size, unsigned char dict_prop) {
    Buf h;
    h.byte(kHeader);
    // With no data at all, as in an archive of folders only, the streams info is left out and
    // packed_size and dict_prop go unused.
    if (std::any_of(records.begin(), records.end(), [](const FileRec& r) { return r.has_stream; }))
        streams_info(h, records, packed_size, dict_prop);
    files_info(h, records);
    h.byte(kEnd);
    return std::move(h.bytes);
}

std::array<unsigned char, kStartHeaderSize> placeholder() {
    std::array<unsigned char, kStartHeaderSize> out{};
    std::copy(std::begin(kSignature), std::end(kSignature), out.begin());
    out[6] = 0;  // format version 0.4
    out[7] = 4;
    return out;
}

// The tail holds the next header's offset, size and CRC in 20 bytes at offset 12; the 4-byte CRC
// over that tail goes at offset 8, after the signature and version from placeholder().
std::array<unsigned char, kStartHeaderSize> start_header(std::uint64_t next_offset, const Bytes& next_header) {
    Buf tail;
    tail.le(next_offset, 8);
    tail.le(next_header.size(), 8);
    tail.le(crc_of(next_header.data(), next_header.size()), 4);

    std::array<unsigned char, kStartHeaderSize> out = placeholder();
    Buf crc;
    crc.le(crc_of(tail.bytes.data(), tail.bytes.size()), 4);
    std::copy(crc.bytes.begin(), crc.bytes.end(), out.begin() + 8);
    std::copy(tail.bytes.begin(), tail.bytes.end(), out.begin() + 12);
    return out;
}

}  // namespace sevenz
