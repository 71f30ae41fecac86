/*
 * Parses a 7z header's PackInfo and UnpackInfo into Streams through a Cursor that turns any
 * overrun into a failed read, rewrites them, and writes them back in the same encoding. The order
 * of calls is parse_streams, then strip, which removes AES coders and sizes plans to one entry per
 * packed stream, then optionally plain_lzma2, then emit_streams, which reads those plans. Within a
 * folder, coder in and out streams are numbered by counting through the coders in order. Packed
 * streams are numbered folder after folder, which is how a folder's packed slot finds its plan.
 */
#include "packer/sevenz/header_read.h"

#include "packer/sevenz/ids.h"

namespace packer::sevenz {

namespace {

constexpr std::uint64_t kMaxCoders = 64;
constexpr std::uint64_t kMaxFolders = 1u << 20;

}  // namespace

// Past the end it returns 0 and clears ok without moving `at`, so every later read fails too.
int Cursor::byte() {
    if (at >= n) {
        ok = false;
        return 0;
    }
    return p[at++];
}

// The leading one bits of the first byte count the little-endian bytes that follow, and its
// remaining low bits are the top part. Example: 0x85 0x01 has bit 0x80 set, so one byte (1)
// follows; bit 0x40 is clear, so the result is 1 | (0x85 & 0x3F) << 8 = 1281. A first byte of 0xFF
// takes eight full bytes.
std::uint64_t Cursor::number() {
    const int first = byte();
    std::uint64_t value = 0;
    int mask = 0x80;
    for (int i = 0; i < 8; ++i) {
        if ((first & mask) == 0) return value | (static_cast<std::uint64_t>(first & (mask - 1)) << (8 * i));
        value |= static_cast<std::uint64_t>(byte()) << (8 * i);
        mask >>= 1;
    }
    return value;
}

// Compares against what is left instead of adding to `at`, so a huge count cannot wrap; an overrun
// parks `at` at the end.
void Cursor::skip(std::uint64_t count) {
    if (count > n - at) {
        ok = false;
        at = n;
        return;
    }
    at += static_cast<std::size_t>(count);
}

// Returns 0 whenever ok is false, even from an earlier overrun, so a caller may size a vector with
// it before checking ok.
std::uint64_t Cursor::count() {
    const std::uint64_t c = number();
    if (c > n - at) ok = false;
    return ok ? c : 0;
}

// Inverse of Cursor::number: `extra` following bytes give room for 7 * (extra + 1) bits, and the
// fewest that fit are chosen. Example: 1281 needs one, so the lead is 0x80 | (1281 >> 8) = 0x85,
// then 0x01.
void put_number(std::string& out, std::uint64_t value) {
    for (int extra = 0; extra < 8; ++extra) {
        if (value < (1ull << (7 * (extra + 1)))) {
            const unsigned lead = (0xFF00u >> extra) & 0xFF;
            out.push_back(static_cast<char>(lead | static_cast<unsigned>(value >> (8 * extra))));
            for (int b = 0; b < extra; ++b) out.push_back(static_cast<char>(value >> (8 * b)));
            return;
        }
    }
    out.push_back(static_cast<char>(0xFF));
    for (int b = 0; b < 8; ++b) out.push_back(static_cast<char>(value >> (8 * b)));
}

// The id bytes read big-endian: 0x01 0x02 gives 0x0102. read_folder allows at most 8 bytes, so
// none are shifted out.
std::uint64_t Coder::id_value() const {
    std::uint64_t v = 0;
    for (char ch : id) v = (v << 8) | static_cast<unsigned char>(ch);
    return v;
}

std::uint64_t Folder::total_ins() const {
    std::uint64_t n = 0;
    for (const Coder& c : coders) n += c.ins;
    return n;
}

std::uint64_t Folder::total_outs() const {
    std::uint64_t n = 0;
    for (const Coder& c : coders) n += c.outs;
    return n;
}

bool Folder::final_size(std::uint64_t* size) const {
    for (std::uint64_t o = 0; o < unpack_sizes.size(); ++o) {
        bool bound = false;
        for (const auto& b : binds) bound = bound || b.second == o;
        if (!bound) {
            *size = unpack_sizes[o];
            return true;
        }
    }
    return false;
}

namespace {

// A nonzero first byte means every item has a digest; otherwise one bit per item follows, most
// significant first. Then come 4 little-endian CRC bytes per defined item.
bool read_digests(Cursor& c, std::uint64_t count, std::vector<std::pair<bool, std::uint32_t>>* out) {
    out->assign(static_cast<std::size_t>(count), {false, 0});
    const int all = c.byte();
    if (all) {
        for (auto& d : *out) d.first = true;
    } else {
        for (std::uint64_t i = 0; i < count && c.ok; i += 8) {
            const int bits = c.byte();
            for (std::uint64_t b = 0; b < 8 && i + b < count; ++b) (*out)[i + b].first = (bits & (0x80 >> b)) != 0;
        }
    }
    for (auto& d : *out) {
        if (!d.first) continue;
        std::uint32_t v = 0;
        for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>(c.byte()) << (8 * b);
        d.second = v;
    }
    return c.ok;
}

// Each coder starts with a flag byte: the id size in the low four bits, 0x10 when in and out
// counts follow (otherwise one of each), 0x20 when properties follow.
bool read_folder(Cursor& c, Folder* f) {
    const std::uint64_t count = c.count();
    if (count == 0 || count > kMaxCoders) return false;
    for (std::uint64_t i = 0; i < count && c.ok; ++i) {
        const int flag = c.byte();
        if (flag & 0xC0) return false;  // alternative methods: never written
        Coder coder;
        const int size = flag & 0x0F;
        if (size > 8) return false;
        for (int b = 0; b < size; ++b) coder.id.push_back(static_cast<char>(c.byte()));
        if (flag & 0x10) {
            coder.complex = true;
            coder.ins = c.number();
            coder.outs = c.number();
            if (coder.ins > kMaxCoders || coder.outs > kMaxCoders) return false;
        }
        if (flag & 0x20) {
            coder.has_props = true;
            const std::uint64_t props = c.count();
            // count() has already bounded the property size by the bytes left, so the copy stays
            // inside the buffer.
            if (c.ok) coder.props.assign(reinterpret_cast<const char*>(c.p + c.at), static_cast<std::size_t>(props));
            c.skip(props);
        }
        f->coders.push_back(std::move(coder));
    }
    const std::uint64_t ins = f->total_ins(), outs = f->total_outs();
    // Every out but the final one is bound, so outs - 1 bind pairs follow; ins must be at least
    // outs - 1 for the packed count below not to go below zero.
    if (!c.ok || outs == 0 || outs > kMaxCoders || ins > kMaxCoders || ins + 1 < outs) return false;
    for (std::uint64_t i = 0; i + 1 < outs; ++i) {
        const std::uint64_t in = c.number(), out = c.number();
        if (in >= ins || out >= outs) return false;
        f->binds.emplace_back(in, out);
    }
    // Example: LZMA2 feeding x86 has 2 ins, 2 outs and one bind, so 2 - 1 = 1 packed stream. A
    // lone packed stream is not stored: it is the lowest in no bind takes, and emit_streams leaves
    // it out likewise.
    const std::uint64_t packed = ins - (outs - 1);
    if (packed == 1) {
        for (std::uint64_t i = 0; i < ins; ++i) {
            bool bound = false;
            for (const auto& b : f->binds) bound = bound || b.first == i;
            if (!bound) {
                f->packed.push_back(i);
                break;
            }
        }
        if (f->packed.empty()) return false;
    } else {
        for (std::uint64_t i = 0; i < packed; ++i) {
            const std::uint64_t in = c.number();
            if (in >= ins) return false;
            f->packed.push_back(in);
        }
    }
    return c.ok;
}

// Expects kFolder, the count, a 0 byte (folders inline), the folders, then kCodersUnpackSize with
// a size per out stream folder by folder, an optional CRC per folder and kEnd.
bool read_unpack_info(Cursor& c, Streams* s) {
    if (c.byte() != kFolder) return false;
    const std::uint64_t count = c.count();
    if (!c.ok || count > kMaxFolders || c.byte() != 0) return false;
    for (std::uint64_t i = 0; i < count && c.ok; ++i) {
        Folder f;
        if (!read_folder(c, &f)) return false;
        s->folders.push_back(std::move(f));
    }
    if (c.byte() != kCodersUnpackSize) return false;
    for (Folder& f : s->folders)
        for (std::uint64_t i = 0; i < f.total_outs(); ++i) f.unpack_sizes.push_back(c.number());
    int id = c.byte();
    if (id == kCrc) {
        std::vector<std::pair<bool, std::uint32_t>> digests;
        if (!read_digests(c, count, &digests)) return false;
        for (std::size_t i = 0; i < digests.size(); ++i) {
            s->folders[i].has_crc = digests[i].first;
            s->folders[i].crc = digests[i].second;
        }
        id = c.byte();
    }
    return c.ok && id == kEnd;
}

// Sizes are accepted once, CRCs are read and dropped, and any other record fails. It succeeds only
// when a size was read for each stream.
bool read_pack_info(Cursor& c, Streams* s) {
    s->pack_pos = c.number();
    const std::uint64_t count = c.count();
    if (!c.ok) return false;
    for (int id = c.byte(); c.ok && id != kEnd; id = c.byte()) {
        if (id == kSize && s->pack_sizes.empty()) {
            for (std::uint64_t i = 0; i < count && c.ok; ++i) s->pack_sizes.push_back(c.number());
        } else if (id == kCrc) {
            std::vector<std::pair<bool, std::uint32_t>> ignored;  // of the stored bytes: not kept
            if (!read_digests(c, count, &ignored)) return false;
        } else {
            return false;
        }
    }
    return c.ok && s->pack_sizes.size() == count;
}

// Removes coder `k` of `f`, an AES coder; false when it does not sit
// directly on a packed stream.
bool strip_one(Folder& f, std::size_t k, PackPlan* plan, std::size_t* packed_slot) {
    const Coder& aes = f.coders[k];
    if (aes.ins != 1 || aes.outs != 1 || !packer::sevenz::parse_props(aes.props, &plan->props)) return false;
    std::uint64_t in = 0, out = 0;
    for (std::size_t i = 0; i < k; ++i) {
        in += f.coders[i].ins;
        out += f.coders[i].outs;
    }
    // Exactly one packed stream feeds it, nothing else does, and its
    // output goes to one place at most.
    std::size_t slot = f.packed.size(), feeds = 0, takers = 0;
    for (std::size_t i = 0; i < f.packed.size(); ++i)
        if (f.packed[i] == in) {
            slot = i;
            ++feeds;
        }
    // A bind into the AES input counts as a second feed; a bind out of its output counts as a
    // taker.
    for (const auto& b : f.binds) {
        if (b.first == in) ++feeds;
        if (b.second == out) ++takers;
    }
    if (slot == f.packed.size() || feeds != 1 || takers > 1) return false;
    plan->encrypted = true;
    plan->plain = f.unpack_sizes[static_cast<std::size_t>(out)];
    *packed_slot = slot;
    std::size_t bind = f.binds.size();
    for (std::size_t i = 0; i < f.binds.size(); ++i)
        if (f.binds[i].second == out) bind = i;
    if (bind == f.binds.size()) {
        // The folder's output: only a lone AES coder, which becomes a copy.
        if (f.coders.size() != 1) return false;
        f.coders[0] = Coder{};
        f.coders[0].id = std::string(1, '\0');
        return true;
    }
    // The taker's in becomes a packed input; if it already is one, two slots would feed it.
    for (std::uint64_t p : f.packed)
        if (p == f.binds[bind].first) return false;
    // The taker now reads the packed stream, and the AES coder, its bind and its out size go, with
    // higher indices shifting down. Example: [AES, LZMA2], bind (1, 0), packed {0}: packed becomes
    // {1}, the bind and size 0 are erased, then 1 shifts to 0, leaving LZMA2 with in 0 and out 0.
    f.packed[slot] = f.binds[bind].first;
    f.binds.erase(f.binds.begin() + static_cast<std::ptrdiff_t>(bind));
    f.unpack_sizes.erase(f.unpack_sizes.begin() + static_cast<std::ptrdiff_t>(out));
    f.coders.erase(f.coders.begin() + static_cast<std::ptrdiff_t>(k));
    for (auto& b : f.binds) {
        if (b.first > in) --b.first;
        if (b.second > out) --b.second;
    }
    for (auto& p : f.packed)
        if (p > in) --p;
    return true;
}

}  // namespace

// Peeks each id so kEnd or kSubStreamsInfo stays unread; PackInfo is accepted only before
// UnpackInfo, each once. Running out of bytes before such a stop fails.
bool parse_streams(Cursor& c, Streams* s) {
    bool pack = false, unpack = false;
    while (c.ok && c.at < c.n) {
        const int id = c.p[c.at];
        if (id == kEnd || id == kSubStreamsInfo) break;
        c.byte();
        if (id == kPackInfo && !pack && !unpack) {
            if (!read_pack_info(c, s)) return false;
            pack = true;
        } else if (id == kUnpackInfo && !unpack) {
            if (!read_unpack_info(c, s)) return false;
            unpack = true;
        } else {
            return false;
        }
    }
    if (!c.ok || c.at >= c.n) return false;
    // Every packed stream belongs to exactly one folder.
    std::uint64_t packed = 0;
    for (const Folder& f : s->folders) packed += f.packed.size();
    return packed == s->pack_sizes.size();
}

// `base` is the global index of the folder's first packed stream, so base + slot finds its plan. k
// is not advanced after a removal, because the next coder has moved into slot k.
bool strip(Streams* s, bool* found) {
    *found = false;
    s->plans.assign(s->pack_sizes.size(), PackPlan{});
    std::size_t base = 0;
    for (Folder& f : s->folders) {
        for (std::size_t k = 0; k < f.coders.size();) {
            if (f.coders[k].id_value() != packer::sevenz::kMethodId || f.coders[k].id.size() != 4) {
                ++k;
                continue;
            }
            PackPlan plan;
            std::size_t slot = 0;
            if (!strip_one(f, k, &plan, &slot)) return false;
            if (base + slot >= s->plans.size() || s->plans[base + slot].encrypted) return false;
            // The stream holds whole AES blocks for the plain bytes.
            const std::uint64_t packed = s->pack_sizes[base + slot];
            // The packed bytes must hold the plain bytes rounded up to 16: a plain size of 20
            // needs at least 32.
            if (plan.plain > packed || (plan.plain + 15) / 16 * 16 > packed) return false;
            s->plans[base + slot] = plan;
            *found = true;
            if (f.coders[k].id_value() == 0 && f.coders.size() == 1) break;  // became a copy
        }
        base += f.packed.size();
    }
    return true;
}

// Only folders with one packed stream that strip left unencrypted qualify; if plans was never
// sized, every folder is skipped.
void plain_lzma2(Streams* s, std::uint64_t min_size) {
    std::size_t slot = 0;
    for (Folder& f : s->folders) {
        const std::size_t first = slot;
        slot += f.packed.size();
        if (f.packed.size() != 1 || first >= s->plans.size() || s->plans[first].encrypted) continue;
        // The coder the packed stream feeds, and its output.
        std::uint64_t in = 0, out = 0;
        std::size_t k = 0;
        // Stops at the coder whose in range holds packed[0]; `in` and `out` end as its first in
        // and out index.
        while (k < f.coders.size() && in + f.coders[k].ins <= f.packed[0]) {
            in += f.coders[k].ins;
            out += f.coders[k].outs;
            ++k;
        }
        if (k == f.coders.size() || out >= f.unpack_sizes.size()) continue;
        const Coder& c = f.coders[k];
        // Only a simple coder with the one-byte LZMA2 id and one property byte of at most 40 is
        // taken.
        if (c.id.size() != 1 || c.id_value() != kCoderLzma2 || c.ins != 1 || c.outs != 1 || c.props.size() != 1 ||
            static_cast<unsigned char>(c.props[0]) > 40)
            continue;
        bool fits = f.coders.size() == 1;
        bool x86 = false;
        // The two-coder form needs its one bind to take LZMA2's output, and the other coder, 1 -
        // k, to be a simple x86 coder without properties.
        if (f.coders.size() == 2 && f.binds.size() == 1 && f.binds[0].second == out) {
            const Coder& x = f.coders[1 - k];
            x86 = fits = x.id.size() == 4 && x.id_value() == kCoderX86 && x.ins == 1 && x.outs == 1 && !x.has_props;
        }
        const std::uint64_t size = f.unpack_sizes[static_cast<std::size_t>(out)];
        // The converter keeps the size; anything else is left to the library.
        if (!fits || size < min_size || (x86 && f.unpack_sizes[static_cast<std::size_t>(1 - out)] != size)) continue;
        PackPlan& plan = s->plans[first];
        plan.lzma2 = true;
        plan.x86 = x86;
        plan.plain = size;
        plan.lzma2_props = static_cast<unsigned char>(c.props[0]);
        // The folder becomes a lone copy coder of `size` bytes; has_crc and crc stay, since the
        // final output is the same data.
        f.coders.assign(1, Coder{});
        f.coders[0].id = std::string(1, '\0');
        f.binds.clear();
        f.packed.assign(1, 0);
        f.unpack_sizes.assign(1, size);
    }
}

// Pack sizes come from plans for rewritten streams, so plans needs an entry per packed size, as
// after strip. Output ends with UnpackInfo's kEnd; SubStreamsInfo and the streams info's closing
// kEnd are not written here.
std::string emit_streams(const Streams& s) {
    std::string out;
    if (!s.pack_sizes.empty()) {
        out.push_back(static_cast<char>(kPackInfo));
        put_number(out, 0);
        put_number(out, s.pack_sizes.size());
        out.push_back(static_cast<char>(kSize));
        for (std::size_t i = 0; i < s.pack_sizes.size(); ++i)
            put_number(out, s.plans[i].encrypted || s.plans[i].lzma2 ? s.plans[i].plain : s.pack_sizes[i]);
        out.push_back(static_cast<char>(kEnd));
    }
    if (!s.folders.empty()) {
        out.push_back(static_cast<char>(kUnpackInfo));
        out.push_back(static_cast<char>(kFolder));
        put_number(out, s.folders.size());
        out.push_back(0);
        for (const Folder& f : s.folders) {
            put_number(out, f.coders.size());
            for (const Coder& c : f.coders) {
                // The 0xC0 bits are never set, since coders carrying them were refused on reading.
                int flag = static_cast<int>(c.id.size());
                if (c.complex) flag |= 0x10;
                if (c.has_props) flag |= 0x20;
                out.push_back(static_cast<char>(flag));
                out += c.id;
                if (c.complex) {
                    put_number(out, c.ins);
                    put_number(out, c.outs);
                }
                if (c.has_props) {
                    put_number(out, c.props.size());
                    out += c.props;
                }
            }
            for (const auto& b : f.binds) {
                put_number(out, b.first);
                put_number(out, b.second);
            }
            if (f.packed.size() > 1)
                for (std::uint64_t p : f.packed) put_number(out, p);
        }
        out.push_back(static_cast<char>(kCodersUnpackSize));
        for (const Folder& f : s.folders)
            for (std::uint64_t size : f.unpack_sizes) put_number(out, size);
        bool any_crc = false;
        for (const Folder& f : s.folders) any_crc = any_crc || f.has_crc;
        // Folder CRCs in the form read_digests reads: the all-defined byte, a bitmask only when
        // some folder lacks one, then 4 little-endian bytes each.
        if (any_crc) {
            out.push_back(static_cast<char>(kCrc));
            bool all = true;
            for (const Folder& f : s.folders) all = all && f.has_crc;
            out.push_back(all ? 1 : 0);
            if (!all) {
                for (std::size_t i = 0; i < s.folders.size(); i += 8) {
                    unsigned bits = 0;
                    for (std::size_t b = 0; b < 8 && i + b < s.folders.size(); ++b)
                        if (s.folders[i + b].has_crc) bits |= 0x80u >> b;
                    out.push_back(static_cast<char>(bits));
                }
            }
            for (const Folder& f : s.folders)
                if (f.has_crc)
                    for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>(f.crc >> (8 * b)));
        }
        out.push_back(static_cast<char>(kEnd));
    }
    return out;
}

}  // namespace packer::sevenz
