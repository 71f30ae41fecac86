/*
 * Lists the coder method ids of every folder in a 7z archive reached through a VolumeSet. It
 * checks the 32-byte signature header, reads the header at the offset and size it records, and,
 * when that header is itself packed, decodes it with the LZMA decoder and parses the result
 * instead. The parse walks Header, then MainStreamsInfo with its PackInfo and UnpackInfo, and
 * stops at SubStreamsInfo; archive properties, additional streams and digests are read past and
 * not kept. Each reader checks the cursor's ok flag after groups of reads rather than after every
 * read.
 */
#include "packer/sevenz/coders_read.h"

#include <lzma.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "packer/sevenz/header_read.h"
#include "packer/common/lzma_handle.h"
#include "packer/io/volumes.h"
#include "packer/sevenz/ids.h"

namespace packer::sevenz {

namespace {

// Caps both the stored header and the decoded header at 64 MiB.
constexpr std::uint64_t kMaxHeader = 64ull * 1024 * 1024;

struct FolderCoder {
    std::uint64_t id = 0;
    std::string props;
};

struct FolderStreams {
    std::uint64_t pack_pos = 0;
    std::vector<std::uint64_t> pack_sizes;
    std::vector<std::vector<FolderCoder>> folders;
    std::vector<std::uint64_t> first_unpack_sizes;  // per folder: its first output's size
};

// An all-defined byte of zero is followed by a bit vector, most significant bit first; then 4
// bytes per defined digest are skipped. For 10 digests with bits C0 40, three are defined and 12
// bytes are skipped.
void skip_digests(Cursor& c, std::uint64_t count) {
    const int all = c.byte();
    std::uint64_t defined = count;
    if (!all) {
        defined = 0;
        for (std::uint64_t i = 0; i < count && c.ok; i += 8) {
            const int bits = c.byte();
            for (int b = 0; b < 8 && i + b < count; ++b)
                if (bits & (0x80 >> b)) ++defined;
        }
    }
    c.skip(4 * defined);
}

// Per coder, the flag's low nibble is the id length, 0x10 adds input and output counts and 0x20
// adds properties; a coder without 0x10 has one input and one output.
bool read_folder(Cursor& c, std::vector<FolderCoder>* coders, std::uint64_t* outputs) {
    const std::uint64_t count = c.count();
    if (count == 0 || count > 64) return false;
    std::uint64_t ins = 0, outs = 0;
    for (std::uint64_t i = 0; i < count && c.ok; ++i) {
        const int flag = c.byte();
        FolderCoder coder;
        const int size = flag & 0x0F;
        if (size > 8) return false;
        for (int b = 0; b < size; ++b) coder.id = (coder.id << 8) | static_cast<std::uint64_t>(c.byte());
        std::uint64_t in = 1, out = 1;
        if (flag & 0x10) {
            in = c.count();
            out = c.count();
        }
        if (flag & 0x20) {
            const std::uint64_t props = c.count();
            if (c.ok) coder.props.assign(reinterpret_cast<const char*>(c.p + c.at), static_cast<std::size_t>(props));
            c.skip(props);
        }
        ins += in;
        outs += out;
        coders->push_back(std::move(coder));
    }
    // ins + 1 >= outs keeps the packed count below from going negative.
    if (!c.ok || outs == 0 || outs > 64 || ins > 64 || ins + 1 < outs) return false;
    // Each output but the last is bound to an input by a pair of numbers, which are read and
    // dropped.
    for (std::uint64_t i = 0; i + 1 < outs; ++i) {
        c.number();
        c.number();
    }
    // Packed inputs are the ones left unbound; their indices are listed only when there are
    // several. LZMA after BCJ has 2 inputs and 2 outputs, one bond and one packed stream, so no
    // list follows.
    const std::uint64_t packed = ins - (outs - 1);
    if (packed > 1)
        for (std::uint64_t i = 0; i < packed; ++i) c.number();
    *outputs = outs;
    return c.ok;
}

bool read_unpack_info(Cursor& c, FolderStreams* s) {
    if (c.byte() != kFolder) return false;
    const std::uint64_t count = c.count();
    if (c.byte() != 0) return false;  // folders stored elsewhere: not written by any tool we know
    std::vector<std::uint64_t> outputs;
    for (std::uint64_t i = 0; i < count && c.ok; ++i) {
        std::vector<FolderCoder> coders;
        std::uint64_t outs = 0;
        if (!read_folder(c, &coders, &outs)) return false;
        s->folders.push_back(std::move(coders));
        outputs.push_back(outs);
    }
    // One size follows for every output of every folder in order; only each folder's first is
    // kept.
    if (c.byte() != kCodersUnpackSize) return false;
    for (std::uint64_t outs : outputs)
        for (std::uint64_t i = 0; i < outs; ++i) {
            const std::uint64_t size = c.number();
            if (i == 0) s->first_unpack_sizes.push_back(size);
        }
    int id = c.byte();
    if (id == kCrc) {
        skip_digests(c, count);
        id = c.byte();
    }
    return c.ok && id == kEnd;
}

// pack_pos counts from the end of the 32-byte signature header; sizes and digests may come in any
// order before kEnd.
bool read_pack_info(Cursor& c, FolderStreams* s) {
    s->pack_pos = c.number();
    const std::uint64_t count = c.count();
    for (int id = c.byte(); c.ok && id != kEnd; id = c.byte()) {
        if (id == kSize) {
            for (std::uint64_t i = 0; i < count; ++i) s->pack_sizes.push_back(c.number());
        } else if (id == kCrc) {
            skip_digests(c, count);
        } else {
            return false;
        }
    }
    return c.ok;
}

// Reads PackInfo and UnpackInfo; stops at SubStreamsInfo, which we do not need.
bool read_streams(Cursor& c, FolderStreams* s) {
    // Stops before consuming SubStreamsInfo, and fails if the cursor runs out first.
    for (int id = c.byte(); c.ok; id = c.byte()) {
        if (id == kEnd || id == kSubStreamsInfo) return true;
        if (id == kPackInfo) {
            if (!read_pack_info(c, s)) return false;
        } else if (id == kUnpackInfo) {
            if (!read_unpack_info(c, s)) return false;
        } else {
            return false;
        }
    }
    return false;
}

bool read_header(Cursor& c, FolderStreams* main) {
    if (c.byte() != kHeader) return false;
    int id = c.byte();
    if (id == kArchiveProperties) {
        // Properties are type and size pairs, skipped until a type of 0.
        for (int type = c.byte(); c.ok && type != 0; type = c.byte()) c.skip(c.number());
        id = c.byte();
    }
    if (id == kAdditionalStreamsInfo) {
        FolderStreams ignored;
        if (!read_streams(c, &ignored)) return false;
        id = c.byte();
    }
    // A header without MainStreamsInfo is valid only when it ends right there, and then lists no
    // folders.
    if (id != kMainStreamsInfo) return c.ok && id == kEnd;  // no data at all
    return read_streams(c, main);
}

// The compressed header: one folder, one LZMA coder.
bool decode_header(const VolumeSet& volumes, const FolderStreams& s, std::vector<unsigned char>* out) {
    // Only the simple form is accepted: one folder with one LZMA coder (id 0x030101) and its 5
    // property bytes.
    if (s.folders.size() != 1 || s.folders[0].size() != 1 || s.pack_sizes.empty() || s.first_unpack_sizes.empty())
        return false;
    const FolderCoder& coder = s.folders[0][0];
    if (coder.id != 0x030101 || coder.props.size() != 5) return false;
    const std::uint64_t packed = s.pack_sizes[0];
    const std::uint64_t size = s.first_unpack_sizes[0];
    // A zero size is refused too, since the decoded header must hold at least its marker.
    if (packed > kMaxHeader || size > kMaxHeader || size == 0) return false;
    std::vector<unsigned char> in(static_cast<std::size_t>(packed));
    if (volumes.read_at(32 + s.pack_pos, in.data(), in.size()) != static_cast<long long>(in.size())) return false;

    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, reinterpret_cast<const std::uint8_t*>(coder.props.data()),
                               coder.props.size()) != LZMA_OK)
        return false;
    packer::common::LzmaStream owned;
    lzma_stream& z = owned.strm;
    const bool started = lzma_raw_decoder(&z, filters) == LZMA_OK;
    // The decoded options are freed before the start is checked, so both outcomes release them.
    free(filters[0].options);
    if (!started) return false;
    out->resize(static_cast<std::size_t>(size));
    z.next_in = in.data();
    z.avail_in = in.size();
    z.next_out = out->data();
    z.avail_out = out->size();
    const lzma_ret rc = lzma_code(&z, LZMA_FINISH);
    // Success is judged by a full output buffer; OK and BUF_ERROR are accepted besides STREAM_END,
    // since decoding stops when the buffer is full.
    const bool whole = z.avail_out == 0 && (rc == LZMA_OK || rc == LZMA_STREAM_END || rc == LZMA_BUF_ERROR);
    return whole;
}

}  // namespace

bool folders(const VolumeSet& volumes, std::vector<std::vector<std::uint64_t>>* folders) {
    unsigned char start[32];
    if (volumes.read_at(0, start, sizeof start) != 32 || std::memcmp(start, "7z\xBC\xAF\x27\x1C", 6) != 0)
        return false;
    std::uint64_t offset = 0, size = 0;
    // The next-header offset at bytes 12 to 19 and its size at 20 to 27 are little-endian.
    for (int i = 7; i >= 0; --i) {
        offset = (offset << 8) | start[12 + i];
        size = (size << 8) | start[20 + i];
    }
    // Checking the offset first keeps the sum from wrapping; an offset of 1000 and size 200 fit a
    // 1300-byte set, as 32 + 1000 + 200 = 1232.
    if (size == 0 || size > kMaxHeader || offset > volumes.size() || 32 + offset + size > volumes.size()) return false;
    std::vector<unsigned char> header(static_cast<std::size_t>(size));
    if (volumes.read_at(32 + offset, header.data(), header.size()) != static_cast<long long>(header.size()))
        return false;

    Cursor c{header.data(), header.size()};
    // The marker byte is skipped and the streams after it locate the packed header; the decoded
    // bytes must then begin a plain header, as read_header requires.
    if (header[0] == kEncodedHeader) {
        c.byte();
        FolderStreams encoded;
        std::vector<unsigned char> plain;
        if (!read_streams(c, &encoded) || !decode_header(volumes, encoded, &plain)) return false;
        header.swap(plain);
        c = Cursor{header.data(), header.size()};
    }
    FolderStreams main;
    if (!read_header(c, &main)) return false;
    folders->clear();
    // Ids stay in the order the coders were stored in each folder.
    for (const auto& coders : main.folders) {
        std::vector<std::uint64_t> ids;
        for (const FolderCoder& coder : coders) ids.push_back(coder.id);
        folders->push_back(std::move(ids));
    }
    return true;
}

}  // namespace packer::sevenz
