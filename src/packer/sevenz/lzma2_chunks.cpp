/*
 * Walks the chunk headers of an LZMA2 stream without decoding it and groups whole chunks into
 * pieces that each begin at a dictionary reset or at the stream's start. parse_chunk reads one
 * header; Walker::next reads headers from the volumes one after another, moving its packed and
 * unpacked positions on by each chunk, and cuts before a reset once the piece holds enough output.
 * rewind puts both positions back to a piece handed out earlier, so the walk goes on from there.
 */
#include "packer/sevenz/lzma2_chunks.h"

#include <algorithm>

#include "packer/io/volumes.h"

namespace packer::sevenz {

bool parse_chunk(const unsigned char* p, std::size_t n, Chunk* chunk) {
    *chunk = Chunk{};
    if (n < 1) return false;
    const unsigned control = p[0];
    if (control == 0x00) {
        chunk->end = true;
        chunk->header = 1;
        return true;
    }
    if (control == 0x01 || control == 0x02) {  // stored, with or without a reset
        if (n < 3) return false;
        chunk->dict_reset = control == 0x01;
        chunk->header = 3;
        // Stored size is bytes 1-2 big-endian plus one, so 0x00 0xFF gives 256; nothing is
        // compressed, so packed equals unpacked.
        chunk->unpacked = chunk->packed = ((static_cast<std::uint32_t>(p[1]) << 8) | p[2]) + 1;
        return true;
    }
    if (control < 0x80) return false;
    // LZMA: bits 5-6 say what is reset; from 0xC0 on a property byte follows.
    chunk->header = control >= 0xC0 ? 6 : 5;
    if (n < chunk->header) return false;
    // Only 0xE0 and above reset the dictionary; 0x80 to 0xDF keep it, so the walk never cuts
    // there.
    chunk->dict_reset = control >= 0xE0;
    // The low five control bits are bits 16-20 of the size: 0xE1 0xFF 0xFF gives (0x10000 |
    // 0xFFFF) + 1 = 131072 bytes.
    chunk->unpacked = (((control & 0x1Fu) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2]) + 1;
    chunk->packed = ((static_cast<std::uint32_t>(p[3]) << 8) | p[4]) + 1;
    return true;
}

int Walker::next(std::uint64_t min_out, Piece* piece, std::string* error) {
    if (done_) return 0;
    Piece p;
    p.in_at = in_;
    p.out_at = out_;
    auto fail = [&](const std::string& what) {
        *error = "7z: LZMA2-Daten beschaedigt (" + what + " bei Byte " + std::to_string(in_) + ")";
        done_ = true;
        return -1;
    };
    for (;;) {
        if (in_ == packed_) {
            // The end marker may be left out once all the data are there.
            if (out_ != unpacked_) return fail("Datenstrom zu kurz");
            done_ = true;
            break;
        }
        unsigned char head[kMaxHeader];
        // At most kMaxHeader bytes, but never past the stream's end, so a header cut off by the
        // end makes parse_chunk fail.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kMaxHeader, packed_ - in_));
        if (volumes_.read_at(at_ + in_, head, want) != static_cast<long long>(want)) return fail("Daten fehlen");
        Chunk c;
        if (!parse_chunk(head, want, &c)) return fail("ungueltiger Blockkopf");
        if (c.end) {
            if (out_ != unpacked_) return fail("Datenstrom zu kurz");
            done_ = true;
            break;
        }
        // A reset ends the piece only after at least one chunk is in it; the reset chunk is then
        // read again by the next call and starts that piece.
        if (c.dict_reset && in_ > p.in_at && p.out_size >= min_out) break;
        // Both checks compare against what is left, not a sum, so a huge chunk size cannot
        // overflow the position.
        if (c.header + std::uint64_t{c.packed} > packed_ - in_) return fail("Block reicht ueber das Ende");
        if (c.unpacked > unpacked_ - out_) return fail("mehr Daten als angegeben");
        in_ += c.header + std::uint64_t{c.packed};
        out_ += c.unpacked;
        p.out_size += c.unpacked;
    }
    p.in_size = in_ - p.in_at;
    // Nothing was walked, e.g. an empty stream or an end marker first: no piece.
    if (p.in_size == 0) return 0;
    *piece = p;
    return 1;
}

// Clears done_ as well, so a walk that reached the end can go on from an earlier piece.
void Walker::rewind(const Piece& piece) {
    in_ = piece.in_at;
    out_ = piece.out_at;
    done_ = false;
}

}  // namespace packer::sevenz
