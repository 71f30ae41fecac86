#include "packer/bzip2/block_decode.h"

#include <bzlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "packer/bzip2/bits.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace packer::bzip2 {

namespace {

constexpr int kFastBits = 10;  // codes up to this length decode by one table look-up
constexpr int kMaxCodeLength = 20;
constexpr int kMaxAlphabet = 258;
constexpr int kGroupSize = 50;  // symbols per selector
constexpr std::size_t kMaxSelectors = 32767;
// Beyond this expansion a block keeps its run-length coded bytes and the
// reader expands them as it goes: a block of zeros grows fifty-fold.
constexpr std::uint64_t kExpandLimit = 4ull * kMaxBlock;


std::uint64_t load_be64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

// Reads most significant bit first; may look up to 8 bytes past the bit it
// stands on, which the slack behind every input covers.
class BitReader {
public:
    BitReader(const unsigned char* p, std::uint64_t pos) : p_(p), pos_(pos) {}
    // At least 57 bits from the current one, left-aligned.
    std::uint64_t peek() const { return load_be64(p_ + (pos_ >> 3)) << (pos_ & 7); }
    std::uint64_t get(int n) {
        const std::uint64_t v = peek() >> (64 - n);
        pos_ += static_cast<unsigned>(n);
        return v;
    }
    void skip(unsigned n) { pos_ += n; }
    std::uint64_t pos() const { return pos_; }

private:
    const unsigned char* p_;
    std::uint64_t pos_;
};

// A canonical Huffman code as bzip2 builds it from code lengths: codes of
// one length are consecutive, in symbol order.
struct Table {
    std::uint16_t fast[1 << kFastBits];  // symbol << 5 | length; 0 for longer codes
    std::uint32_t first[kMaxCodeLength + 1];
    std::uint32_t count[kMaxCodeLength + 1];
    std::uint32_t start[kMaxCodeLength + 1];  // where a length's symbols start in `sorted`
    std::uint16_t sorted[kMaxAlphabet];
    int longest;
};

// False when the lengths describe no prefix code. Lengths that claim more
// codes than there is room for are refused on purpose: libbz2 decodes such a
// table anyway, lbzip2 and 7-Zip refuse it, and no encoder writes one. A
// table with room to spare is taken, as every decoder does.
bool build_table(Table& t, const unsigned char* lengths, int alphabet) {
    std::memset(t.fast, 0, sizeof t.fast);
    std::memset(t.count, 0, sizeof t.count);
    for (int i = 0; i < alphabet; ++i) ++t.count[lengths[i]];
    std::uint32_t space = 0;
    std::uint32_t code = 0, index = 0;
    t.longest = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l) {
        space += t.count[l] << (kMaxCodeLength - l);
        t.first[l] = code;
        t.start[l] = index;
        index += t.count[l];
        code = (code + t.count[l]) << 1;
        if (t.count[l] > 0) t.longest = l;
    }
    if (space > (1u << kMaxCodeLength)) return false;
    std::uint32_t next[kMaxCodeLength + 1];
    std::memcpy(next, t.first, sizeof next);
    for (int sym = 0; sym < alphabet; ++sym) {
        const int l = lengths[sym];
        const std::uint32_t c = next[l]++;
        t.sorted[t.start[l] + (c - t.first[l])] = static_cast<std::uint16_t>(sym);
        if (l <= kFastBits) {
            const std::uint32_t from = c << (kFastBits - l);
            const std::uint32_t to = (c + 1) << (kFastBits - l);
            const auto entry = static_cast<std::uint16_t>(sym << 5 | l);
            for (std::uint32_t k = from; k < to; ++k) t.fast[k] = entry;
        }
    }
    return true;
}

// A code longer than the fast table: the symbol, else -1.
int slow_symbol(const Table& t, std::uint64_t bits, unsigned* length) {
    for (int l = kFastBits + 1; l <= t.longest; ++l) {
        const auto code = static_cast<std::uint32_t>(bits >> (64 - l));
        const std::uint32_t d = code - t.first[l];
        if (d < t.count[l]) {
            *length = static_cast<unsigned>(l);
            return t.sorted[t.start[l] + d];
        }
    }
    return -1;
}

// Moves the byte at position `v` of the list (256 bytes) to the front and
// returns it. Near the front, where most moves are, one register does it;
// longer moves go to memmove (a chain of overlapping vector copies from one
// symbol to the next stalls on store forwarding).
inline unsigned char to_front(unsigned char* list, unsigned v) {
    const unsigned char c = list[v];
#ifdef __SSE2__
    if (v < 16) {
        const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(list));
        const __m128i moved = _mm_slli_si128(old, 1);
        const __m128i upto = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(v + 1)), index);
        __m128i now = _mm_or_si128(_mm_and_si128(upto, moved), _mm_andnot_si128(upto, old));
        now = _mm_or_si128(now, _mm_cvtsi32_si128(c));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(list), now);
        return c;
    }
#endif
    std::memmove(list + 1, list, v);
    list[0] = c;
    return c;
}

// The first position at or after `at` where four equal bytes start; `size` if none.
std::size_t next_run(const unsigned char* t, std::size_t at, std::size_t size) {
#ifdef __SSE2__
    while (at + 19 <= size) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at + 1));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at + 2));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at + 3));
        const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(a, c)),
                                           _mm_cmpeq_epi8(a, d));
        const int mask = _mm_movemask_epi8(same);
        if (mask != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        at += 16;
    }
#endif
    for (; at + 3 < size; ++at)
        if (t[at] == t[at + 1] && t[at] == t[at + 2] && t[at] == t[at + 3]) return at;
    return size;
}

// The run at `at` (four equal bytes and a count): its length in bytes out.
// A block that ends inside the four has no count: no further repeats.
std::size_t run_length(const unsigned char* t, std::size_t at, std::size_t size) {
    return 4 + (at + 4 < size ? t[at + 4] : 0);
}

// Whether the block ends right after four equal bytes, where their count
// belongs. bzip2 itself and every other decoder call that corrupt, and so
// do we.
bool count_missing(const unsigned char* t, std::size_t size) {
    if (size < 4 || t[size - 1] != t[size - 2] || t[size - 1] != t[size - 3] || t[size - 1] != t[size - 4])
        return false;
    std::size_t at = 0;
    for (;;) {
        const std::size_t run = next_run(t, at, size);
        if (run >= size) return false;
        if (run + 4 == size) return true;
        at = run + 5;
    }
}

Block failed(const BitReader& in, std::uint64_t end) {
    Block b;
    b.outcome = in.pos() > end ? Outcome::Short : Outcome::Bad;
    return b;
}

}  // namespace

std::size_t Expander::expand(unsigned char* out, std::size_t cap) {
    std::size_t got = 0;
    while (got < cap) {
        if (left_ > 0) {
            const std::size_t k = std::min(left_, cap - got);
            std::memset(out + got, ch_, k);
            got += k;
            left_ -= k;
            continue;
        }
        if (at_ >= size_) break;
        if (!known_) {
            run_ = next_run(text_, at_, size_);
            known_ = true;
        }
        if (at_ < run_) {
            const std::size_t k = std::min(run_ - at_, cap - got);
            std::memcpy(out + got, text_ + at_, k);
            got += k;
            at_ += k;
            continue;
        }
        ch_ = text_[at_];
        left_ = run_length(text_, at_, size_);
        at_ = std::min(at_ + 5, size_);
        known_ = false;
    }
    return got;
}

std::uint64_t expanded_size(const unsigned char* text, std::size_t size) {
    std::uint64_t total = 0;
    for (std::size_t at = 0; at < size;) {
        const std::size_t run = next_run(text, at, size);
        total += run - at;
        if (run >= size) break;
        total += run_length(text, run, size);
        at = run + 5;
    }
    return total;
}

namespace {

// The bytes in use: 16 ranges of 16. Returns how many there are.
int read_used(BitReader& in, unsigned char* used) {
    int n_used = 0;
    const auto ranges = static_cast<unsigned>(in.get(16));
    for (int i = 0; i < 16; ++i) {
        if (!(ranges & (0x8000u >> i))) continue;
        const auto bits = static_cast<unsigned>(in.get(16));
        for (int j = 0; j < 16; ++j)
            if (bits & (0x8000u >> j)) used[n_used++] = static_cast<unsigned char>(i * 16 + j);
    }
    return n_used;
}

// Which table codes each group of symbols: table numbers, move-to-front
// coded in unary. False on one out of range or past the end.
bool read_selectors(BitReader& in, std::uint64_t end, int n_groups, std::size_t n_selectors, Scratch& s) {
    if (s.selectors.size() < kMaxSelectors) s.selectors.resize(kMaxSelectors);
    unsigned char order[6] = {0, 1, 2, 3, 4, 5};
    for (std::size_t k = 0; k < n_selectors; ++k) {
        if (in.pos() > end) return false;
        int j = 0;
        while (in.get(1)) {
            if (++j >= n_groups) return false;
        }
        const unsigned char g = order[j];
        for (; j > 0; --j) order[j] = order[j - 1];
        order[0] = g;
        s.selectors[k] = g;
    }
    return true;
}

// The code tables, each as code lengths coded as steps from the one before.
// False on a length out of range or lengths that make no code.
bool read_tables(BitReader& in, std::uint64_t end, int n_groups, int alphabet, Table* tables) {
    for (int t = 0; t < n_groups; ++t) {
        unsigned char lengths[kMaxAlphabet];
        int len = static_cast<int>(in.get(5));
        for (int i = 0; i < alphabet; ++i) {
            for (;;) {
                if (len < 1 || len > kMaxCodeLength || in.pos() > end) return false;
                if (!in.get(1)) break;
                len += in.get(1) ? -1 : 1;
            }
            lengths[i] = static_cast<unsigned char>(len);
        }
        if (!build_table(tables[t], lengths, alphabet)) return false;
    }
    return true;
}

// The symbols: move-to-front positions, runs of the front byte in
// bijective base 2 (RUNA, RUNB), and the end of the block. They leave the
// sorted text in s.text, its length in `n` and each byte's count. False on
// a bad symbol or a block too long.
bool read_symbols(BitReader& in, std::uint64_t end, const Table* tables, std::size_t n_selectors,
                  const unsigned char* used, int n_used, Scratch& s, std::uint32_t* counts, std::uint32_t& n) {
    if (s.text.size() < kMaxBlock) s.text.resize(kMaxBlock);
    unsigned char* text = s.text.data();
    unsigned char mtf[256] = {};
    std::memcpy(mtf, used, static_cast<std::size_t>(n_used));
    std::uint32_t run = 0, weight = 1;
    const auto end_of_block = static_cast<unsigned>(n_used + 1);
    std::size_t group = 0;
    for (bool more = true; more;) {
        if (in.pos() > end || group >= n_selectors) return false;
        const Table& table = tables[s.selectors[group++]];
        for (int k = 0; k < kGroupSize; ++k) {
            const std::uint64_t bits = in.peek();
            const unsigned entry = table.fast[bits >> (64 - kFastBits)];
            unsigned sym;
            if (entry != 0) {
                sym = entry >> 5;
                in.skip(entry & 31);
            } else {
                unsigned length = 0;
                const int found = slow_symbol(table, bits, &length);
                if (found < 0) return false;
                sym = static_cast<unsigned>(found);
                in.skip(length);
            }
            if (sym < 2) {
                if (weight > (1u << 20)) return false;
                run += weight << sym;
                weight <<= 1;
                continue;
            }
            if (run > 0) {
                if (run > kMaxBlock - n) return false;
                const unsigned char c = mtf[0];
                std::memset(text + n, c, run);
                counts[c] += run;
                n += run;
                run = 0;
                weight = 1;
            }
            if (sym == end_of_block) {
                more = false;
                break;
            }
            if (n >= kMaxBlock) return false;
            const unsigned char c = to_front(mtf, sym - 1);
            text[n++] = c;
            ++counts[c];
        }
    }
    return true;
}

// Undoing the sort: each row of the sorted rotations knows the row of the
// rotation one byte further on and its own first byte.
void unsort(unsigned char* text, std::uint32_t n, const std::uint32_t* counts, std::uint32_t orig, Scratch& s) {
    if (s.rows.size() < kMaxBlock) s.rows.resize(kMaxBlock);
    std::uint32_t* rows = s.rows.data();
    std::uint32_t bucket[256];
    for (std::uint32_t c = 0, sum = 0; c < 256; ++c) {
        bucket[c] = sum;
        sum += counts[c];
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned c = text[i];
        rows[bucket[c]++] = i << 8 | c;
    }
    for (std::uint32_t k = 0, row = orig; k < n; ++k) {
        const std::uint32_t x = rows[row];
        text[k] = static_cast<unsigned char>(x);
        row = x >> 8;
    }
}

// The finished block from its text: the bytes expanded, or kept run-length
// coded where they would grow too far, and checked against the stored CRC.
Block finish_block(const unsigned char* text, std::uint32_t n, std::uint64_t end_bit, std::uint32_t stored_crc) {
    Block b;
    b.end = end_bit;
    b.crc = stored_crc;
    b.size = n;
    std::uint32_t crc = ~0u;
    try {
        const std::uint64_t total = expanded_size(text, n);
        if (total > kExpandLimit) {
            b.runs = true;
            b.bytes.data = std::make_unique_for_overwrite<unsigned char[]>(n);
            b.bytes.size = n;
            std::memcpy(b.bytes.data.get(), text, n);
            unsigned char chunk[16384];
            Expander e(text, n);
            while (!e.done()) crc = crc_update(crc, chunk, e.expand(chunk, sizeof chunk));
        } else {
            b.bytes.data = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(total));
            b.bytes.size = static_cast<std::size_t>(total);
            Expander e(text, n);
            e.expand(b.bytes.data.get(), b.bytes.size);
            crc = crc_update(crc, b.bytes.data.get(), b.bytes.size);
        }
    } catch (const std::bad_alloc&) {
        Block none;
        none.out_of_memory = true;
        return none;
    }
    if (~crc != stored_crc) {
        Block bad;
        bad.outcome = Outcome::Bad;
        return bad;
    }
    b.outcome = Outcome::Ok;
    return b;
}

}  // namespace

Block decode_block(const unsigned char* p, std::uint64_t begin, std::uint64_t end, Scratch& s) {
    BitReader in(p, begin);
    if (in.get(48) != kBlockMagic) return failed(in, end);
    const auto stored_crc = static_cast<std::uint32_t>(in.get(32));
    const bool randomised = in.get(1) != 0;
    const auto orig = static_cast<std::uint32_t>(in.get(24));

    unsigned char used[256];
    const int n_used = read_used(in, used);
    if (n_used == 0) return failed(in, end);
    const int alphabet = n_used + 2;

    const int n_groups = static_cast<int>(in.get(3));
    const auto n_selectors = static_cast<std::size_t>(in.get(15));
    if (n_groups < 2 || n_groups > 6 || n_selectors == 0) return failed(in, end);
    if (!read_selectors(in, end, n_groups, n_selectors, s)) return failed(in, end);
    Table tables[6];
    if (!read_tables(in, end, n_groups, alphabet, tables)) return failed(in, end);

    std::uint32_t counts[256] = {};
    std::uint32_t n = 0;
    if (!read_symbols(in, end, tables, n_selectors, used, n_used, s, counts, n)) return failed(in, end);
    if (in.pos() > end || orig >= n) return failed(in, end);
    if (randomised) {
        Block b = library_block(p, begin, in.pos());
        b.size = n;
        return b;
    }

    unsigned char* text = s.text.data();
    unsort(text, n, counts, orig, s);
    if (count_missing(text, n)) return failed(in, end);
    return finish_block(text, n, in.pos(), stored_crc);
}

Block library_block(const unsigned char* p, std::uint64_t begin, std::uint64_t end) {
    // A stream of this one block: a header, its bits, the end of the stream
    // and a combined CRC, which for one block is the block's own.
    BitReader in(p, begin + 48);
    const auto stored_crc = static_cast<std::uint32_t>(in.get(32));
    std::vector<unsigned char> stream;
    packer::bzip2::BitWriter w(&stream);
    w.reserve(static_cast<std::size_t>((end - begin) / 8) + 24);
    w.put(32, 0x425A6839);  // "BZh9": room for any block
    for (std::uint64_t at = begin; at < end;) {
        const int n = static_cast<int>(std::min<std::uint64_t>(32, end - at));
        BitReader piece(p, at);
        w.put(static_cast<unsigned>(n), static_cast<std::uint32_t>(piece.get(n)));
        at += static_cast<std::uint64_t>(n);
    }
    w.put(24, static_cast<std::uint32_t>(kEndMagic >> 24));
    w.put(24, static_cast<std::uint32_t>(kEndMagic & 0xFFFFFF));
    w.put(32, stored_crc);
    w.finish();

    Block b;
    bz_stream z{};
    if (BZ2_bzDecompressInit(&z, 0, 0) != BZ_OK) {
        b.out_of_memory = true;
        return b;
    }
    std::vector<unsigned char> out;
    z.next_in = reinterpret_cast<char*>(stream.data());
    z.avail_in = static_cast<unsigned>(stream.size());
    int rc = BZ_OK;
    try {
        while (rc == BZ_OK) {
            const std::size_t have = out.size();
            out.resize(have + (1u << 20));
            z.next_out = reinterpret_cast<char*>(out.data() + have);
            z.avail_out = 1u << 20;
            rc = BZ2_bzDecompress(&z);
            out.resize(out.size() - z.avail_out);
            if (rc == BZ_OK && z.avail_in == 0 && z.avail_out > 0) break;
        }
    } catch (const std::bad_alloc&) {
        rc = BZ_MEM_ERROR;
    }
    BZ2_bzDecompressEnd(&z);
    if (rc != BZ_STREAM_END) {
        b.out_of_memory = rc == BZ_MEM_ERROR;
        return b;
    }
    b.outcome = Outcome::Ok;
    b.end = end;
    b.crc = stored_crc;
    b.bytes.size = out.size();
    b.bytes.data = std::make_unique_for_overwrite<unsigned char[]>(out.size());
    std::memcpy(b.bytes.data.get(), out.data(), out.size());
    return b;
}

}  // namespace packer::bzip2
