// The x86 branch converter (the 7z "BCJ" coder), both directions.
//
// Every E8 (CALL) or E9 (JMP) byte is a candidate; its 32-bit operand is
// turned from relative into absolute when its top byte is 00 or FF (a near
// target) and the opcode bytes seen just before do not suggest that this
// E8/E9 is itself part of an earlier instruction's operand. The decision
// rules are fixed by the format: the reader's converter must see the very
// same candidates, so every detail below matters.
#include "packer/sevenz/bcj.h"

namespace packer::sevenz {

namespace {

bool near_byte(unsigned b) { return b == 0x00 || b == 0xFF; }

// Indexed by the recent-opcode bits (mask >> 1) & 7: whether a conversion
// is allowed, and which operand byte the high-byte test looks at.
constexpr bool kAllowed[8] = {true, true, true, false, true, false, false, false};
constexpr unsigned kByteIndex[8] = {0, 1, 2, 2, 3, 3, 3, 3};

std::uint32_t operand(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::size_t X86Converter::convert(unsigned char* data, std::size_t size, bool encoding) {
    if (size < 5) return 0;
    // Positions are 32-bit and wrap, as in every reader. An opcode seen
    // more than 5 bytes ago no longer counts; pulling it closer keeps the
    // distances below from wrapping on long streams.
    if (pos_ - prev_pos_ > 5) prev_pos_ = pos_ - 5;
    std::size_t i = 0;
    while (i + 5 <= size) {
        if ((data[i] & 0xFE) != 0xE8) {
            ++i;
            continue;
        }
        const std::uint32_t here = pos_ + static_cast<std::uint32_t>(i);
        const std::uint32_t distance = here - prev_pos_;
        prev_pos_ = here;
        if (distance > 5) {
            prev_mask_ = 0;
        } else {
            for (std::uint32_t k = 0; k < distance; ++k) prev_mask_ = (prev_mask_ & 0x77) << 1;
        }
        const unsigned top = data[i + 4];
        if (!near_byte(top) || !kAllowed[(prev_mask_ >> 1) & 7] || (prev_mask_ >> 1) >= 0x10) {
            prev_mask_ |= 1;
            if (near_byte(top)) prev_mask_ |= 0x10;
            ++i;
            continue;
        }
        std::uint32_t src = operand(data + i + 1);
        const std::uint32_t next = here + 5;
        std::uint32_t dest = encoding ? src + next : src - next;
        // A result whose tested byte would itself look like a near operand
        // is flipped below that byte and converted again, so that decoding
        // retraces the same steps.
        while (prev_mask_ != 0) {
            const unsigned shift = 24 - kByteIndex[prev_mask_ >> 1] * 8;
            if (!near_byte((dest >> shift) & 0xFF)) break;
            src = dest ^ ((std::uint32_t{1} << (shift + 8)) - 1);
            dest = encoding ? src + next : src - next;
        }
        data[i + 1] = static_cast<unsigned char>(dest);
        data[i + 2] = static_cast<unsigned char>(dest >> 8);
        data[i + 3] = static_cast<unsigned char>(dest >> 16);
        data[i + 4] = (dest >> 24) & 1 ? 0xFF : 0x00;
        i += 5;
        prev_mask_ = 0;
    }
    pos_ += static_cast<std::uint32_t>(i);
    return i;
}

bool is_x86_executable(const unsigned char* head, std::size_t size) {
    auto le16 = [head](std::size_t at) { return static_cast<unsigned>(head[at] | head[at + 1] << 8); };
    // ELF, little-endian, machine 3 (i386) or 62 (x86-64).
    if (size >= 20 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F' && head[5] == 1) {
        const unsigned machine = le16(18);
        return machine == 3 || machine == 62;
    }
    // PE: the MZ stub points at "PE\0\0" and the machine, 0x14C or 0x8664.
    if (size >= 64 && head[0] == 'M' && head[1] == 'Z') {
        const std::size_t pe = le16(60) | static_cast<std::size_t>(le16(62)) << 16;
        if (pe > size || size - pe < 6) return false;
        if (head[pe] != 'P' || head[pe + 1] != 'E' || head[pe + 2] != 0 || head[pe + 3] != 0) return false;
        const unsigned machine = le16(pe + 4);
        return machine == 0x14C || machine == 0x8664;
    }
    return false;
}

}  // namespace packer::sevenz
