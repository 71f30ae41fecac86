// Engine-internal: a 7z header's streams (packed streams, folders of
// coders) parsed, rewritten and written back: without their AES coders, so
// the library sees an archive without encryption, and with LZMA2 streams we
// decode ourselves presented as stored. Every field is checked against the
// bytes actually there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packer/sevenz/aes_read.h"

namespace packer::sevenz {

// Bounds-checked reading of header bytes; after the first overrun every
// read gives 0 and ok stays false.
struct Cursor {
    const unsigned char* p;
    std::size_t n;
    std::size_t at = 0;
    bool ok = true;

    int byte();
    std::uint64_t number();
    void skip(std::uint64_t count);
    // A count that must fit in what is left (each item takes a byte at least).
    std::uint64_t count();
};

void put_number(std::string& out, std::uint64_t value);

struct Coder {
    std::string id;  // the id bytes as stored
    std::uint64_t ins = 1, outs = 1;
    bool complex = false;
    bool has_props = false;
    std::string props;
    std::uint64_t id_value() const;
};

struct Folder {
    std::vector<Coder> coders;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> binds;  // (in index, out index)
    std::vector<std::uint64_t> packed;                           // in indices fed by packed streams
    std::vector<std::uint64_t> unpack_sizes;                     // per out stream
    bool has_crc = false;
    std::uint32_t crc = 0;
    std::uint64_t total_ins() const;
    std::uint64_t total_outs() const;
    // The size of the folder's final output (the out stream bound to nothing).
    bool final_size(std::uint64_t* size) const;
};

// What a packed stream holds once rewritten.
struct PackPlan {
    bool encrypted = false;
    packer::sevenz::Props props;
    std::uint64_t plain = 0;  // bytes the next coder takes: decrypted, or decoded LZMA2
    bool lzma2 = false;       // an LZMA2 stream we decode; its coder became a copy
    unsigned char lzma2_props = 0;
    bool x86 = false;         // … and the x86 converter to undo after it, whose coder is gone
};

struct Streams {
    std::uint64_t pack_pos = 0;
    std::vector<std::uint64_t> pack_sizes;
    std::vector<Folder> folders;
    std::vector<PackPlan> plans;  // per packed stream, after strip()
};

// Reads PackInfo and UnpackInfo and stops before SubStreamsInfo or the end
// of the streams info, which it leaves unread. False on anything malformed.
bool parse_streams(Cursor& c, Streams* s);

// Removes every AES coder: the coder it fed takes the packed stream
// directly, whose size becomes the plain size; a folder of a lone AES coder
// becomes a copy. False for layouts we cannot rewrite; `found` tells
// whether there was any.
bool strip(Streams* s, bool* found);

// After strip(): every folder of at least `min_size` bytes whose one packed
// stream feeds an LZMA2 coder, alone or followed by the x86 filter, becomes
// a single copy coder; the packed stream becomes the decoded (and
// converted) data, which its plan says how to get.
void plain_lzma2(Streams* s, std::uint64_t min_size);

// PackInfo (at position 0) and UnpackInfo of `s`, with plain sizes.
std::string emit_streams(const Streams& s);

}  // namespace packer::sevenz
