/*
 * Reads a ZIP archive's central directory and, on request, one entry's local header from a
 * VolumeSet. read_directory finds the end record by scanning backwards from the end of the file.
 * It switches to the ZIP64 end record when a locator sits right before it, and checks that the
 * directory's offset, size and entry count agree. It then parses every central entry, and
 * parse_extras replaces 32-bit sizes and offsets that hold the maximum with their ZIP64 values and
 * collects the AES and Unicode path fields. read_local locates the start of one entry's data.
 * Every reader stops at the first problem, returning false with a German message in `error`.
 */
#include "packer/zip/directory.h"

#include <sys/stat.h>

#include <algorithm>

#include <zlib.h>

#include "packer/io/volumes.h"

namespace packer::zip {

namespace {

// Fixed lengths, before their variable parts, of the end record, ZIP64 locator, ZIP64 end record,
// central entry and local header.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kEnd64Size = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
// A classic field holding this value means the real value sits in the ZIP64 extra field.
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;

// The bytes are promoted to int before the shift, so the high byte is not lost.
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t le64(const unsigned char* p) { return le32(p) | static_cast<std::uint64_t>(le32(p + 4)) << 32; }

// Every record starts with "PK" and two bytes that tell which kind of record it is.
bool signature(const unsigned char* p, unsigned char a, unsigned char b) {
    return p[0] == 'P' && p[1] == 'K' && p[2] == a && p[3] == b;
}

const unsigned char* bytes(const std::string& s, std::size_t at = 0) {
    return reinterpret_cast<const unsigned char*>(s.data()) + at;
}

// The ZIP64 values of a header: each of the three is replaced in this order
// when its classic field holds the 32-bit maximum.
struct Sizes {
    std::uint64_t uncompressed;
    std::uint64_t compressed;
    std::uint64_t offset;
    // False for local headers, which carry no offset field.
    bool want_offset;
};

// `unicode` (may be null) receives the Info-ZIP Unicode Path field (0x7075)
// as version byte, CRC of the stored name and the UTF-8 name.
bool parse_extras(const unsigned char* p, std::size_t length, Sizes* sizes, AesExtra* aes, std::string* unicode,
                  std::string* error) {
    std::size_t at = 0;
    // Each field needs 4 bytes for its id and length; a remainder of 1 to 3 bytes ends the loop
    // without an error.
    while (at + 4 <= length) {
        const std::uint16_t id = le16(p + at);
        const std::uint16_t size = le16(p + at + 2);
        // Each field's declared length is checked against the block before any of its data is
        // read.
        if (at + 4 + size > length) {
            *error = "Zusatzfeld laenger als sein Platz";
            return false;
        }
        const unsigned char* d = p + at + 4;
        if (id == 0x0001) {
            std::size_t used = 0;
            // Takes the next 8 bytes only for a field that holds kMax32, so the ZIP64 values
            // appear in the order of the maxed fields; when only the compressed size is maxed, the
            // first 8 bytes are that size.
            auto take = [&](std::uint64_t* value) {
                if (*value != kMax32) return true;
                if (used + 8 > size) return false;
                *value = le64(d + used);
                used += 8;
                return true;
            };
            if (!take(&sizes->uncompressed) || !take(&sizes->compressed) ||
                (sizes->want_offset && !take(&sizes->offset))) {
                *error = "ZIP64-Feld zu kurz";
                return false;
            }
        } else if (id == 0x9901) {
            // Reads the version at offset 0, the strength at offset 4 and the method at offset 5;
            // bytes 2 and 3 are not used.
            if (size < 7) {
                *error = "AES-Feld zu kurz";
                return false;
            }
            aes->present = true;
            aes->version = le16(d);
            aes->strength = d[4];
            aes->method = le16(d + 5);
        } else if (id == 0x7075 && unicode) {
            unicode->assign(reinterpret_cast<const char*>(d), size);
        }
        at += 4 + size;
    }
    // A few writers pad the extra block with fewer than four bytes.
    return true;
}

// The last end record whose comment fits the rest of the file.
bool find_end(const VolumeSet& volumes, std::uint64_t* at, std::string* record, std::string* error) {
    const std::uint64_t size = volumes.size();
    if (size < kEndSize) {
        *error = "zu kurz fuer ein ZIP-Archiv";
        return false;
    }
    // The end record plus the longest comment a 16-bit length allows, 22 + 65535 = 65557 bytes, or
    // the whole file when it is shorter.
    const std::uint64_t span = std::min<std::uint64_t>(size, kEndSize + 0xFFFF);
    std::string tail;
    if (!read_exact(volumes, size - span, static_cast<std::size_t>(span), &tail)) {
        *error = "Ende des Archivs nicht lesbar";
        return false;
    }
    // Scans backwards from the last position where a whole 22-byte record fits; the `i-- > 0` form
    // stops at 0 without wrapping the unsigned index.
    for (std::size_t i = tail.size() - kEndSize + 1; i-- > 0;) {
        const unsigned char* p = bytes(tail, i);
        if (!signature(p, 5, 6)) continue;
        // The comment length at offset 20 must reach exactly the end of the file, so a candidate
        // followed by other bytes is skipped.
        if (i + kEndSize + le16(p + 20) != tail.size()) continue;
        *at = size - span + i;
        *record = tail.substr(i);
        return true;
    }
    *error = "Ende des zentralen Verzeichnisses nicht gefunden";
    return false;
}

bool parse_entry(const std::string& dir, std::size_t* at, DirEntry* e, std::string* error) {
    // Central entries start with PK\1\2.
    if (*at + kCentralSize > dir.size() || !signature(bytes(dir, *at), 1, 2)) {
        *error = "Eintrag im zentralen Verzeichnis beschaedigt";
        return false;
    }
    const unsigned char* p = bytes(dir, *at);
    e->made_by = le16(p + 4);
    e->flags = le16(p + 8);
    e->method = le16(p + 10);
    e->dos_time = le16(p + 12);
    e->crc = le32(p + 16);
    const std::size_t name_length = le16(p + 28);
    const std::size_t extra_length = le16(p + 30);
    const std::size_t comment_length = le16(p + 32);
    e->external = le32(p + 38);
    // 46 fixed bytes followed by the name, extra field and comment.
    const std::size_t total = kCentralSize + name_length + extra_length + comment_length;
    if (*at + total > dir.size()) {
        *error = "Eintrag im zentralen Verzeichnis beschaedigt";
        return false;
    }
    e->name = dir.substr(*at + kCentralSize, name_length);
    // The classic fields are taken in ZIP64 order: uncompressed at 24, compressed at 20, local
    // offset at 42.
    Sizes sizes{le32(p + 24), le32(p + 20), le32(p + 42), true};
    std::string unicode;
    if (!parse_extras(p + kCentralSize + name_length, extra_length, &sizes, &e->aes, &unicode, error)) {
        *error = e->name + ": " + *error;
        return false;
    }
    // The UTF-8 name counts only while it belongs to the stored name: a tool
    // that renamed the entry without updating the field leaves a stale CRC.
    if (unicode.size() > 5 && unicode[0] == 1 &&
        le32(bytes(unicode, 1)) == crc32(0, bytes(e->name), static_cast<uInt>(e->name.size())))
        e->unicode_name = unicode.substr(5);
    // Taken after parse_extras, so these hold the ZIP64 values wherever those replaced the classic
    // ones.
    e->uncompressed = sizes.uncompressed;
    e->compressed = sizes.compressed;
    e->local_offset = sizes.offset;
    *at += total;
    return true;
}

}  // namespace

// The high byte of made_by names the system that wrote the entry.
std::uint32_t DirEntry::unix_type() const {
    // Only entries made on Unix (3) carry a mode, as the library reads them.
    if ((made_by >> 8) != 3) return 0;
    // Unix writers keep the mode in the upper 16 bits of the external attributes; S_IFMT keeps
    // only the file-type bits.
    return (external >> 16) & S_IFMT;
}

bool DirEntry::is_symlink() const { return unix_type() == S_IFLNK; }

bool DirEntry::is_dir() const {
    // As the library decides: a trailing slash, else the mode (Unix) or the
    // MS-DOS folder bit (MS-DOS, FAT).
    if (!name.empty() && name.back() == '/') return true;
    const int system = made_by >> 8;
    if (system == 3) return unix_type() == S_IFDIR;
    // Systems other than 0 and 3 are never treated as folders unless the name ends in a slash.
    return system == 0 && (external & 0x10) != 0;
}

bool read_directory(const VolumeSet& volumes, Directory* out, std::string* error) {
    *out = Directory();
    std::uint64_t end_at = 0;
    std::string end;
    if (!find_end(volumes, &end_at, &end, error)) return false;
    const unsigned char* e = bytes(end);
    // The total entry count is at offset 10 and this disk's count at offset 8.
    std::uint64_t count = le16(e + 10);
    const std::uint64_t count_here = le16(e + 8);
    out->size = le32(e + 12);
    out->offset = le32(e + 16);
    out->comment = end.substr(kEndSize);
    std::uint64_t dir_end = end_at;  // where the directory must stop

    std::string locator;
    // The ZIP64 locator, PK\6\7, must sit in the 20 bytes right before the classic end record.
    if (end_at >= kLocatorSize && read_exact(volumes, end_at - kLocatorSize, kLocatorSize, &locator) &&
        signature(bytes(locator), 6, 7)) {
        const std::uint64_t record_at = le64(bytes(locator, 8));
        std::string record;
        // The ZIP64 record must end before the locator begins.
        if (record_at + kEnd64Size > end_at - kLocatorSize ||
            !read_exact(volumes, record_at, kEnd64Size, &record) || !signature(bytes(record), 6, 6)) {
            *error = "ZIP64-Endeintrag beschaedigt";
            return false;
        }
        const unsigned char* r = bytes(record);
        // The entry count on this disk, at 24, must equal the total, at 32.
        if (le64(r + 24) != le64(r + 32)) {
            *error = "Eintragszahlen im ZIP64-Endeintrag widersprechen sich";
            return false;
        }
        count = le64(r + 32);
        out->size = le64(r + 40);
        out->offset = le64(r + 48);
        // With ZIP64 the directory must end where the ZIP64 record starts.
        dir_end = record_at;
    } else if (count_here != count) {
        *error = "Eintragszahlen im Endeintrag widersprechen sich";
        return false;
    }
    // The directory must end exactly at dir_end: with offset 1000 and dir_end 1500, the size must
    // be 500.
    if (out->offset > dir_end || out->size != dir_end - out->offset) {
        *error = "Lage des zentralen Verzeichnisses passt nicht zum Endeintrag";
        return false;
    }
    // Every entry takes at least 46 bytes: a count beyond that is damage,
    // and checking it first keeps a forged count from reserving memory.
    if (count > out->size / kCentralSize) {
        *error = "mehr Eintraege angegeben als das Verzeichnis fasst";
        return false;
    }
    std::string dir;
    if (!read_exact(volumes, out->offset, static_cast<std::size_t>(out->size), &dir)) {
        *error = "zentrales Verzeichnis nicht lesbar";
        return false;
    }
    // Safe to reserve because the count was checked against the directory size above.
    out->entries.reserve(static_cast<std::size_t>(count));
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        DirEntry entry;
        if (!parse_entry(dir, &at, &entry, error)) return false;
        // A local header must lie before the directory.
        if (entry.local_offset >= out->offset) {
            *error = entry.name + ": Kopf liegt hinter dem Verzeichnisanfang";
            return false;
        }
        out->entries.push_back(std::move(entry));
    }
    // Bytes left over after `count` entries are treated as damage.
    if (at != dir.size()) {
        *error = "zentrales Verzeichnis hat mehr Eintraege als angegeben";
        return false;
    }
    return true;
}

bool read_local(const VolumeSet& volumes, const DirEntry& entry, LocalHeader* out, std::string* error) {
    *out = LocalHeader();
    std::string head;
    // Local headers start with PK\3\4.
    if (!read_exact(volumes, entry.local_offset, kLocalSize, &head) || !signature(bytes(head), 3, 4)) {
        *error = entry.name + ": lokaler Kopf fehlt";
        return false;
    }
    const unsigned char* p = bytes(head);
    out->flags = le16(p + 6);
    out->method = le16(p + 8);
    out->crc = le32(p + 14);
    const std::size_t name_length = le16(p + 26);
    const std::size_t extra_length = le16(p + 28);
    std::string rest;
    if (!read_exact(volumes, entry.local_offset + kLocalSize, name_length + extra_length, &rest)) {
        *error = entry.name + ": lokaler Kopf abgeschnitten";
        return false;
    }
    out->name = rest.substr(0, name_length);
    // Local headers have no offset, so only the two sizes can be replaced.
    Sizes sizes{le32(p + 22), le32(p + 18), 0, false};
    if (!parse_extras(bytes(rest, name_length), extra_length, &sizes, &out->aes, nullptr, error)) {
        *error = entry.name + ": " + *error;
        return false;
    }
    out->uncompressed = sizes.uncompressed;
    out->compressed = sizes.compressed;
    // Uses the local name and extra lengths, which may differ from the central ones.
    out->data_offset = entry.local_offset + kLocalSize + name_length + extra_length;
    return true;
}

// read_at may return fewer bytes than asked for, so it is called until `length` is reached; a
// result of zero or less counts as failure, so reading past the end stops the loop.
bool read_exact(const VolumeSet& volumes, std::uint64_t offset, std::size_t length, std::string* out) {
    out->assign(length, '\0');
    std::size_t done = 0;
    while (done < length) {
        const long long n = volumes.read_at(offset + done, out->data() + done, length - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Names for messages; an unknown number shows as "Methode" plus its value.
std::string method_name(std::uint16_t method) {
    switch (method) {
        case 0: return "Stored";
        case 1: return "Shrink";
        case 2:
        case 3:
        case 4:
        case 5: return "Reduce";
        case 6: return "Implode";
        case 7: return "Tokenize";
        case 8: return "Deflate";
        case 9: return "Deflate64";
        case 10: return "PKWARE DCL Implode";
        case 12: return "BZip2";
        case 14: return "LZMA";
        case 16: return "IBM z/OS CMPSC";
        case 18: return "IBM TERSE";
        case 19: return "IBM LZ77";
        case 20:
        case 93: return "Zstandard";
        case 94: return "MP3";
        case 95: return "XZ";
        case 96: return "JPEG";
        case 97: return "WavPack";
        case 98: return "PPMd";
        case 99: return "WinZip-AES";
        default: return "Methode " + std::to_string(method);
    }
}

std::string unreadable_method(const DirEntry& entry) {
    // The strong-encryption flag is checked first, whatever the method is.
    if (entry.flags & kFlagStrong) return "PKWARE-Verschluesselung (strong encryption)";
    if (entry.method == kMethodAes && entry.aes.present) {
        if (entry.aes.method != kMethodStored && entry.aes.method != kMethodDeflate)
            return "WinZip-AES mit " + method_name(entry.aes.method);
        if (entry.aes.strength < 1 || entry.aes.strength > 3)
            return "WinZip-AES mit Schluesselstaerke " + std::to_string(entry.aes.strength);
        // AES wrapping stored or deflate data at strength 1 to 3 is readable, which is signalled
        // by the empty string.
        return "";
    }
    // The library decrypts ZipCrypto only in front of its own inflater.
    if (entry.encrypted() && entry.method != kMethodStored && entry.method != kMethodDeflate)
        return "ZipCrypto mit " + method_name(entry.method);
    // Unencrypted entries using one of the listed methods return ""; any other method returns its
    // name.
    switch (entry.method) {
        case 0:
        case 8:
        case 12:
        case 14:
        case 93:
        case 95:
        case 98: return "";
        default: return method_name(entry.method);
    }
}

}  // namespace packer::zip
