/*
 * Names a file's format from fixed signatures at set offsets in its first bytes, and tells whether
 * a head starts like a tar, ZIP or 7z archive. Every test goes through one bounds-checked compare,
 * so a short head just fails to match.
 */
#include "packer/read/sniff.h"

#include <cstring>

namespace packer::read {

namespace {

bool at(const unsigned char* head, std::size_t n, std::size_t offset, const char* magic, std::size_t len) {
    // The length test runs before memcmp, so nothing past n is read; with n = 100, a signature at
    // offset 257 fails.
    return n >= offset + len && std::memcmp(head + offset, magic, len) == 0;
}

}  // namespace

std::string sniff(const unsigned char* p, std::size_t n) {
    if (n == 0) return "leere Datei";
    // The tests run in order and the first match names the format.
    if (at(p, n, 0, "070701", 6) || at(p, n, 0, "070702", 6) || at(p, n, 0, "070707", 6) ||
        at(p, n, 0, "\xC7\x71", 2) || at(p, n, 0, "\x71\xC7", 2))
        return "cpio";
    if (at(p, n, 0, "Rar!\x1A\x07", 6)) return "RAR";
    if (at(p, n, 0x8001, "CD001", 5) || at(p, n, 0x8801, "CD001", 5) || at(p, n, 0x9001, "CD001", 5))
        return "ISO 9660";
    if (at(p, n, 0, "PK\x03\x04", 4) || at(p, n, 0, "PK\x05\x06", 4)) return "ZIP";
    if (at(p, n, 0, "7z\xBC\xAF\x27\x1C", 6)) return "7z";
    if (at(p, n, 0, "MSCF", 4)) return "CAB";
    if (at(p, n, 0, "LZIP", 4)) return "lzip";
    if (at(p, n, 0, "\x89LZO\0", 5)) return "lzop";
    if (at(p, n, 0, "\x1F\x9D", 2)) return "compress (.Z)";
    if (at(p, n, 0, "\x02\x21\x4C\x18", 4)) return "LZ4 (altes Format)";
    if (at(p, n, 0, "!<arch>\n", 8)) return "ar";
    return "unbekanntes Format";
}

bool looks_like_tar(const unsigned char* p, std::size_t n) { return at(p, n, 257, "ustar", 5); }

bool looks_like_zip_or_7z(const unsigned char* p, std::size_t n) {
    return at(p, n, 0, "PK\x03\x04", 4) || at(p, n, 0, "7z\xBC\xAF\x27\x1C", 6);
}

}  // namespace packer::read
