// Byte-level encodings of the 7z header: numbers, bit vectors, names, times.
#include "packer/sevenz/header_write.h"

namespace packer::sevenz {

void Buf::num(std::uint64_t value) {
    // n extra bytes carry the low 8n bits; the first byte starts with n one
    // bits and keeps the value's bits above those in what is left of it.
    int extra = 0;
    unsigned first = 0;
    unsigned mask = 0x80;
    while (extra < 8 && value >= (std::uint64_t{1} << (7 * (extra + 1)))) {
        first |= mask;
        mask >>= 1;
        ++extra;
    }
    if (extra < 8) first |= static_cast<unsigned>(value >> (8 * extra));
    byte(first);
    le(value, extra);
}

void Buf::le(std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) {
        byte(static_cast<unsigned>(value & 0xFF));
        value >>= 8;
    }
}

void Buf::bits(const std::vector<bool>& flags) {
    unsigned current = 0;
    int used = 0;
    for (bool flag : flags) {
        current = (current << 1) | (flag ? 1u : 0u);
        if (++used == 8) {
            byte(current);
            current = 0;
            used = 0;
        }
    }
    if (used > 0) byte(current << (8 - used));
}

void Buf::utf16(const std::string& text) {
    auto unit = [this](std::uint32_t u) { le(u & 0xFFFF, 2); };
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(text[i++]);
        std::uint32_t cp;
        int follow;
        if (lead >= 0xF0) {
            cp = lead & 0x07;
            follow = 3;
        } else if (lead >= 0xE0) {
            cp = lead & 0x0F;
            follow = 2;
        } else if (lead >= 0xC0) {
            cp = lead & 0x1F;
            follow = 1;
        } else {
            cp = lead;
            follow = 0;
        }
        // Lenient: continuation bytes are taken as they come, and a sequence
        // cut off by the end keeps the bits it has.
        for (; follow > 0 && i < n; --follow)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
        if (cp > 0xFFFF) {
            const std::uint32_t v = cp - 0x10000;
            unit(0xD800 + (v >> 10));
            unit(0xDC00 + (v & 0x3FF));
        } else {
            unit(cp);
        }
    }
    unit(0);
}

std::uint32_t attributes_for(std::uint32_t mode, bool is_dir) {
    std::uint32_t a = 0x8000u | (mode << 16);
    if (is_dir) a |= 0x10u;
    return a;
}

std::uint64_t file_time(std::int64_t seconds) {
    // Unsigned arithmetic: out-of-range times wrap instead of overflowing.
    return static_cast<std::uint64_t>(seconds) * 10000000u + 116444736000000000ull;
}

unsigned char dict_byte(std::uint64_t dict_size) {
    for (unsigned char j = 0; j < 40; ++j)
        if (dict_size_of(j) >= dict_size) return j;
    return 40;
}

std::uint64_t dict_size_of(unsigned char prop) {
    if (prop > 40) return 0;
    if (prop == 40) return 0xFFFFFFFFull;
    return static_cast<std::uint64_t>(2 | (prop & 1)) << (prop / 2 + 11);
}

}  // namespace packer::sevenz
