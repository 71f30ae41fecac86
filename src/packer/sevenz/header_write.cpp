// Layout of the 7z header and the signature header that points at it.
#include "packer/sevenz/header_write.h"

#include <zlib.h>

#include <algorithm>

#include "packer/sevenz/ids.h"

namespace packer::sevenz {

namespace {

// Coder flags: id size in the low bits, 0x20 = properties follow.
constexpr unsigned kLzma2Flags = 0x21;
constexpr unsigned kBcjFlags = 0x04;

void lzma2_coder(Buf& h, unsigned char dict_prop) {
    h.byte(kLzma2Flags);
    h.byte(static_cast<unsigned char>(kCoderLzma2));
    h.num(1);  // property size
    h.byte(dict_prop);
}

// A folder: LZMA2 alone, or LZMA2 feeding the branch converter. The order
// is the one 7-Zip writes and libarchive expects: coder 0 is LZMA2 (its
// input is the packed stream), coder 1 the converter, and one bind pair
// ties the converter's input (in stream 1) to LZMA2's output (out stream 0).
// The converter's output is the folder's data.
void folder(Buf& h, const FolderRec& f, unsigned char dict_prop) {
    if (!f.bcj) {
        h.num(1);  // one coder
        lzma2_coder(h, dict_prop);
        return;
    }
    h.num(2);
    lzma2_coder(h, dict_prop);
    h.byte(kBcjFlags);
    for (int shift = 24; shift >= 0; shift -= 8) h.byte(static_cast<unsigned char>(kCoderX86 >> shift));
    h.num(1);  // bind pair: in stream 1 ...
    h.num(0);  // ... from out stream 0
    // One packed stream, in stream 0: implied, not written.
}

void pack_info(Buf& h, std::uint64_t pack_pos, const std::vector<std::uint64_t>& sizes) {
    h.byte(kPackInfo);
    h.num(pack_pos);
    h.num(sizes.size());
    h.byte(kSize);
    for (std::uint64_t size : sizes) h.num(size);
    h.byte(kEnd);
}

void streams_info(Buf& h, const std::vector<FileRec>& records, const std::vector<FolderRec>& folders,
                  unsigned char dict_prop) {
    // Per folder, its entries with data in stream order.
    std::vector<std::vector<const FileRec*>> streams(folders.size());
    for (const auto& r : records)
        if (r.has_stream) streams[r.folder].push_back(&r);

    h.byte(kMainStreamsInfo);

    std::vector<std::uint64_t> packed;
    for (const auto& f : folders) packed.push_back(f.packed);
    pack_info(h, 0, packed);

    h.byte(kUnpackInfo);
    h.byte(kFolder);
    h.num(folders.size());
    h.byte(0);  // not external
    for (const auto& f : folders) folder(h, f, dict_prop);
    h.byte(kCodersUnpackSize);
    // One size per coder output: the converter does not change the size.
    for (const auto& f : folders)
        for (int i = f.bcj ? 2 : 1; i > 0; --i) h.num(f.unpacked);
    h.byte(kEnd);

    h.byte(kSubStreamsInfo);
    h.byte(kNumUnpackStream);
    for (const auto& s : streams) h.num(s.size());
    const bool sizes = std::any_of(streams.begin(), streams.end(), [](const auto& s) { return s.size() > 1; });
    if (sizes) {
        h.byte(kSize);
        for (const auto& s : streams)
            for (std::size_t i = 0; i + 1 < s.size(); ++i) h.num(s[i]->size);
    }
    // The folders carry no CRC of their own, so every entry's is listed.
    h.byte(kCrc);
    h.byte(1);  // all defined
    for (const auto& s : streams)
        for (const FileRec* r : s) h.le(r->crc, 4);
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

std::uint32_t crc_of(const unsigned char* data, std::size_t length) {
    return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(length)));
}

Bytes header(const std::vector<FileRec>& records, const std::vector<FolderRec>& folders, unsigned char dict_prop) {
    Buf h;
    h.byte(kHeader);
    if (std::any_of(records.begin(), records.end(), [](const FileRec& r) { return r.has_stream; }))
        streams_info(h, records, folders, dict_prop);
    files_info(h, records);
    h.byte(kEnd);
    return std::move(h.bytes);
}

Bytes encoded_header(std::uint64_t packed_pos, std::uint64_t packed_size, std::uint64_t plain_size,
                     std::uint32_t plain_crc, unsigned char dict_prop) {
    Buf h;
    h.byte(kEncodedHeader);
    pack_info(h, packed_pos, {packed_size});
    h.byte(kUnpackInfo);
    h.byte(kFolder);
    h.num(1);   // one folder
    h.byte(0);  // not external
    folder(h, FolderRec{}, dict_prop);
    h.byte(kCodersUnpackSize);
    h.num(plain_size);
    h.byte(kCrc);
    h.byte(1);  // all defined
    h.le(plain_crc, 4);
    h.byte(kEnd);
    h.byte(kEnd);  // end of the streams info
    return std::move(h.bytes);
}

std::array<unsigned char, kStartHeaderSize> placeholder() {
    std::array<unsigned char, kStartHeaderSize> out{};
    std::copy(std::begin(kSignature), std::end(kSignature), out.begin());
    out[6] = 0;  // format version 0.4
    out[7] = 4;
    return out;
}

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

}  // namespace packer::sevenz
