// The byte layout of ZIP local headers, central headers and end records.
#include <ctime>

#include "packer/zip/write_internal.h"

namespace packer::zip {

namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEnd64Sig = 0x06064b50;
constexpr std::uint32_t kLocator64Sig = 0x07064b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint16_t kMadeBy = 0x033F;  // made by Unix (3), format version 6.3
constexpr std::uint16_t kMethodAes = 99;

// Encrypted entries always claim version 51, even when ZIP64 fields are present; otherwise 45 is
// needed only when ZIP64 fields appear, and 20 when they do not.
std::uint16_t version_needed(const Entry& e, bool zip64) {
    if (e.encrypted) return 51;
    return zip64 ? 45 : 20;
}

// This extra field is 9 bytes in all (a 4-byte header plus 5 bytes of data), which is the 9
// counted in both headers' extra lengths; mtime is cut to 32 bits.
void timestamp_extra(Buf& b, const Entry& e) {
    b.u16(0x5455);
    b.u16(5);
    b.u8(1);  // modification time only
    b.u32(static_cast<std::uint32_t>(e.mtime));
}

// This extra field is 11 bytes in all, the 11 counted in the extra lengths. The header's method
// field says 99, and the real compression method travels here.
void aes_extra(Buf& b, const Entry& e) {
    b.u16(0x9901);
    b.u16(7);
    b.u16(2);  // AE-2: no CRC in the headers
    b.u8('A');
    b.u8('E');
    b.u8(3);   // AES-256
    b.u16(e.method);
}

}  // namespace

// Seconds are halved because DOS time has two-second steps. For example, 14:30:45 gives 22 | 30<<5
// | 14<<11 = 29654. A failed conversion or a year before 1980 falls back to the earliest encodable
// date.
void dos_time_date(std::int64_t mtime, std::uint16_t& time, std::uint16_t& date) {
    const std::time_t t = static_cast<std::time_t>(mtime);
    std::tm tm{};
    if (!localtime_r(&t, &tm) || tm.tm_year + 1900 < 1980) {
        time = 0;
        date = 33;  // 1980-01-01
        return;
    }
    // Later years clamp to the largest value each bit field can hold.
    if (tm.tm_year + 1900 > 2107) {  // the 7-bit year runs out
        time = static_cast<std::uint16_t>(29 | 59 << 5 | 23 << 11);
        date = static_cast<std::uint16_t>(31 | 12 << 5 | 127 << 9);
        return;
    }
    time = static_cast<std::uint16_t>(tm.tm_sec / 2 | tm.tm_min << 5 | tm.tm_hour << 11);
    date = static_cast<std::uint16_t>(tm.tm_mday | (tm.tm_mon + 1) << 5 | (tm.tm_year + 1900 - 1980) << 9);
}

// The CRC and the sizes are left as zeros here, or as 0xFFFFFFFF when ZIP64 is used. local_sizes
// and local_zip64_sizes build their bytes in the same order and width.
Bytes local_header(Entry& e) {
    Buf b;
    b.u32(kLocalSig);
    b.u16(version_needed(e, e.zip64));
    b.u16(e.gp_flags);
    b.u16(e.encrypted ? kMethodAes : e.method);
    b.u16(e.dos_time);
    b.u16(e.dos_date);
    b.u32(0);
    b.u32(e.zip64 ? 0xFFFFFFFFu : 0);
    b.u32(e.zip64 ? 0xFFFFFFFFu : 0);
    // 20 is a 4-byte header plus two 64-bit sizes. For example, an encrypted ZIP64 entry gets 20 +
    // 9 + 11 = 40.
    const std::uint16_t extra = static_cast<std::uint16_t>((e.zip64 ? 20 : 0) + 9 + (e.encrypted ? 11 : 0));
    b.u16(static_cast<std::uint16_t>(e.name.size()));
    b.u16(extra);
    b.raw(e.name.data(), e.name.size());
    if (e.zip64) {
        b.u16(0x0001);
        b.u16(16);
        // This records where the two 64-bit sizes start within the returned bytes.
        e.zip64_extra_offset = b.bytes.size();
        b.u64(0);
        b.u64(0);
    }
    timestamp_extra(b, e);
    if (e.encrypted) aes_extra(b, e);
    return std::move(b.bytes);
}

Bytes local_sizes(const Entry& e) {
    Buf b;
    // AE-2 stores no CRC, so encrypted entries write 0 here as well.
    b.u32(e.encrypted ? 0 : e.crc);
    b.u32(e.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(e.compressed));
    b.u32(e.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(e.uncompressed));
    return std::move(b.bytes);
}

Bytes local_zip64_sizes(const Entry& e) {
    Buf b;
    b.u64(e.uncompressed);
    b.u64(e.compressed);
    return std::move(b.bytes);
}

// ZIP64 is decided again from the final sizes and offset. The version check also honours e.zip64,
// so that the version agrees with the local header.
Bytes central_header(const Entry& e, const Limits& limits) {
    const bool zip64 = e.uncompressed > limits.field_max || e.compressed > limits.field_max ||
                       e.local_offset > limits.field_max;
    Buf b;
    b.u32(kCentralSig);
    b.u16(kMadeBy);
    b.u16(version_needed(e, zip64 || e.zip64));
    b.u16(e.gp_flags);
    b.u16(e.encrypted ? kMethodAes : e.method);
    b.u16(e.dos_time);
    b.u16(e.dos_date);
    b.u32(e.encrypted ? 0 : e.crc);
    b.u32(zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(e.compressed));
    b.u32(zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(e.uncompressed));
    b.u16(static_cast<std::uint16_t>(e.name.size()));
    // 28 is a 4-byte header plus three 64-bit values.
    b.u16(static_cast<std::uint16_t>((zip64 ? 28 : 0) + 9 + (e.encrypted ? 11 : 0)));
    b.u16(0);  // comment
    b.u16(0);  // disk
    b.u16(0);  // internal attributes
    b.u32(e.attributes);
    b.u32(zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(e.local_offset));
    b.raw(e.name.data(), e.name.size());
    if (zip64) {
        b.u16(0x0001);
        b.u16(24);
        b.u64(e.uncompressed);
        b.u64(e.compressed);
        b.u64(e.local_offset);
    }
    timestamp_extra(b, e);
    if (e.encrypted) aes_extra(b, e);
    return std::move(b.bytes);
}

// The ZIP64 record and its locator are written only when the count, the start or the size
// overflows its field. The locator's offset cd_end is where the ZIP64 record begins, right after
// the directory.
Bytes end_records(std::uint64_t count, std::uint64_t cd_start, std::uint64_t cd_size, const Limits& limits) {
    Buf b;
    const bool many = count > limits.count_max;
    const std::uint64_t cd_end = cd_start + cd_size;
    if (many || cd_start > limits.field_max || cd_size > limits.field_max) {
        b.u32(kEnd64Sig);
        // 44 is the record's length without its signature and this size field.
        b.u64(44);
        b.u16(45);
        b.u16(45);
        b.u32(0);
        b.u32(0);
        b.u64(count);
        b.u64(count);
        b.u64(cd_size);
        b.u64(cd_start);
        b.u32(kLocator64Sig);
        b.u32(0);
        b.u64(cd_end);
        b.u32(1);
    }
    b.u32(kEndSig);
    b.u16(0);
    b.u16(0);
    // 0xFFFF sends readers to the ZIP64 record for the real count.
    b.u16(many ? 0xFFFF : static_cast<std::uint32_t>(count));
    b.u16(many ? 0xFFFF : static_cast<std::uint32_t>(count));
    b.u32(cd_size > limits.field_max ? 0xFFFFFFFFu : static_cast<std::uint32_t>(cd_size));
    b.u32(cd_start > limits.field_max ? 0xFFFFFFFFu : static_cast<std::uint32_t>(cd_start));
    b.u16(0);  // comment
    return std::move(b.bytes);
}

}  // namespace packer::zip
