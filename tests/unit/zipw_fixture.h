// Shared by the ZIP writer tests: a source tree with the awkward cases, a
// collector that mirrors the packer's, a writer call through a real sink,
// and a small independent reader of ZIP structures.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "test_util.h"
#include "packer/io/sink.h"
#include "packer/zip/zip_write.h"
#include "packer/zip/write_internal.h"

namespace zipwtest {

namespace fs = std::filesystem;

// 1975-06-15 12:00:00 UTC.
constexpr std::int64_t kOldTime = 171979200;

using testutil::q;
using testutil::sh;

using testutil::sample;

// Sets both the access and the modification time to t seconds since the epoch; the result of
// utimes is ignored, so a failure shows up only when a later check compares times.
inline void set_mtime(const std::string& path, std::int64_t t) {
    struct timeval tv[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
    ::utimes(path.c_str(), tv);
}

// root/Quelle with many files, an empty file, an empty folder, a link,
// non-ASCII names, several-MiB files, a file from 1975 and an executable.
inline std::string make_tree(const std::string& root) {
    // Every path and every archive name below starts from this folder, so a tree built under root
    // shows up as "Quelle/..." entries.
    const std::string top = root + "/Quelle";
    fs::create_directories(top + "/a/b");
    fs::create_directories(top + "/leerer Ordner");
    fs::create_directories(top + "/viele");
    testutil::write(top + "/a/b/tief.txt", std::string(5000, 'x'));
    testutil::write(top + "/leer.txt", "");
    testutil::write(top + "/drei.txt", "abc");
    testutil::write(top + "/Umlaute äöü ß.txt", "Grüße aus der Packstube\n");
    testutil::write(top + "/日本語.txt", "テスト\n");
    // One size lies 17 bytes past a whole number of MiB and the other exactly on one; the two
    // calls also pass different second arguments to sample.
    testutil::write(top + "/gross.bin", sample(3 * 1024 * 1024 + 17, 1));
    testutil::write(top + "/genau2.bin", sample(2 * 1024 * 1024, 2));
    testutil::write(top + "/alt.txt", "aus alten Zeiten\n");
    // The time is set after the write, since writing the file would otherwise leave its mtime at
    // the current time.
    set_mtime(top + "/alt.txt", kOldTime);
    // The chmod after this write sets 0755 explicitly, so the bits do not depend on the umask;
    // expect_modes later checks them.
    testutil::write(top + "/modus.sh", "#!/bin/sh\necho hallo\n");
    ::chmod((top + "/modus.sh").c_str(), 0755);
    for (int i = 0; i < 40; ++i) {
        char name[32];
        // The zero-padded width keeps byte order equal to numeric order, f000 through f039; the
        // sizes run from 100 to 100 + 37 * 39 = 1543 bytes.
        std::snprintf(name, sizeof name, "/viele/f%03d.txt", i);
        testutil::write(top + name, sample(100 + 37 * i, 100 + i));
    }
    // The target is relative and kept as written, so the link's content is the text "Umlaute äöü
    // ß.txt", which the readers compare with readlink.
    fs::create_symlink("Umlaute äöü ß.txt", top + "/verweis");
    return top;
}

// The packer's walk: the item before its children, children sorted by byte
// value, links never followed.
inline void collect(const std::string& src, const std::string& name, std::vector<zipw::Item>& items) {
    struct stat st {};
    // lstat rather than stat, so a link describes itself; a path that cannot be examined adds no
    // item and reports nothing.
    if (::lstat(src.c_str(), &st) != 0) return;
    zipw::Item item;
    item.src = src;
    item.name = name;
    item.mtime = st.st_mtime;
    item.mode = st.st_mode;
    // Kind 1 is a folder, 2 a link, 0 everything else, a fifo included.
    item.kind = S_ISDIR(st.st_mode) ? 1 : S_ISLNK(st.st_mode) ? 2 : 0;
    // Only regular files get a size; links, folders and fifos get 0.
    item.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    items.push_back(item);
    // Only folders recurse, and since lstat reports a link as a link, a link to a folder is never
    // entered.
    if (item.kind != 1) return;
    std::vector<std::string> children;
    for (const auto& child : fs::directory_iterator(src)) children.push_back(child.path().filename().string());
    // std::string compares characters as unsigned bytes, so "Umlaute äöü ß.txt" (0x55) sorts
    // before "a" (0x61), and "日本語.txt", whose first UTF-8 byte is above 0x7F, sorts last.
    std::sort(children.begin(), children.end());
    // Archive names are joined with '/' whatever the source path looks like.
    for (const auto& child : children) collect(src + "/" + child, name + "/" + child, items);
}

inline std::vector<zipw::Item> items_of(const std::string& top) {
    std::vector<zipw::Item> items;
    // The last path component becomes the root name, so items_of(".../wiederholt.bin") yields one
    // item named "wiederholt.bin".
    collect(top, fs::path(top).filename().string(), items);
    return items;
}

// Writes through a real file sink and commits on success.
inline packer::Result write_zip(const std::vector<zipw::Item>& items, const std::string& path, int level,
                                const std::string& password, int threads = 3,
                                const packer::zip::Limits* limits = nullptr,
                                packer::Progress* progress = nullptr) {
    std::string error;
    auto sink = Sink::open(path, 0, &error);
    EXPECT_TRUE(sink) << error;
    // A failed open returns a default-constructed Result; the EXPECT above has already recorded
    // the failure.
    if (!sink) return {};
    packer::Progress local;
    // The writer always receives a Progress, either the caller's or a local one.
    packer::Progress* p = progress ? progress : &local;
    // Passing limits selects write_with_limits, which lets the tests lower the ZIP64 thresholds;
    // otherwise the plain write is used.
    packer::Result r = limits ? packer::zip::write_with_limits(items, sink.get(), level, password, threads, p, *limits)
                              : zipw::write(items, sink.get(), level, password, threads, p);
    // Only a successful result is committed; a failed one is discarded, and
    // InputThatCannotBeReadFailsTheArchive expects no file at the path afterwards.
    if (r.ok)
        EXPECT_TRUE(sink->commit(nullptr));
    else
        sink->discard();
    return r;
}

using testutil::differences;
using testutil::snapshot;

// ---- an independent reader of the ZIP structures ----

inline std::uint64_t le(const std::string& s, std::uint64_t at, int n) {
    std::uint64_t v = 0;
    // Reads n bytes little-endian, placing the highest byte first: the bytes 34 12 with n = 2 give
    // 0x1234. s.at throws on a read past the end, so a truncated archive fails the test instead of
    // reading stray memory.
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s.at(at + i));
    return v;
}

using Extras = std::map<std::uint16_t, std::string>;

inline Extras parse_extras(const std::string& s, std::uint64_t at, std::uint64_t n) {
    Extras out;
    const std::uint64_t end = at + n;
    // Each record is a 2-byte id and a 2-byte length followed by that many bytes; a tail shorter
    // than 4 bytes is ignored.
    while (at + 4 <= end) {
        const auto id = static_cast<std::uint16_t>(le(s, at, 2));
        const auto len = le(s, at + 2, 2);
        // A repeated id keeps only its last record, since the map entry is overwritten.
        out[id] = s.substr(at + 4, len);
        at += 4 + len;
    }
    return out;
}

// The central header as stored: the 32-bit members hold the raw values, the 64-bit ones the values
// after any ZIP64 substitution.
struct Central {
    std::string name;
    std::uint16_t made_by = 0, needed = 0, flags = 0, method = 0, time = 0, date = 0;
    std::uint32_t crc = 0, attributes = 0;
    std::uint32_t csize32 = 0, usize32 = 0, offset32 = 0;
    std::uint64_t csize = 0, usize = 0, offset = 0;  // after the ZIP64 extra
    Extras extras;
};

// The fixed part of a local header plus its name and extras; data marks where the entry's stored
// bytes begin.
struct Local {
    std::uint16_t needed = 0, flags = 0, method = 0;
    std::uint32_t crc = 0, csize32 = 0, usize32 = 0;
    std::string name;
    Extras extras;
    std::uint64_t data = 0;  // offset of the entry data
};

// The 16- and 32-bit members hold the classic end record as read; count, cd_size and cd_start are
// replaced from the ZIP64 end record when zip64_end is set.
struct Archive {
    bool zip64_end = false;
    std::uint64_t count16 = 0, cd_size32 = 0, cd_start32 = 0;
    std::uint64_t count = 0, cd_size = 0, cd_start = 0;
    std::vector<Central> entries;
};

inline Archive parse(const std::string& s) {
    Archive a;
    // Searching from the back finds the end record, which sits at the tail of the archive.
    const std::size_t eocd = s.rfind(std::string("PK\x05\x06", 4));
    if (eocd == std::string::npos) {
        ADD_FAILURE() << "no end record";
        return a;
    }
    // In the end record the total entry count is at +10, the directory size at +12 and its offset
    // at +16.
    a.count16 = le(s, eocd + 10, 2);
    a.cd_size32 = le(s, eocd + 12, 4);
    a.cd_start32 = le(s, eocd + 16, 4);
    a.count = a.count16;
    a.cd_size = a.cd_size32;
    a.cd_start = a.cd_start32;
    // The ZIP64 locator occupies the 20 bytes right before the end record and holds the ZIP64 end
    // record's offset at +8.
    if (eocd >= 20 && s.compare(eocd - 20, 4, std::string("PK\x06\x07", 4)) == 0) {
        a.zip64_end = true;
        const std::uint64_t z = le(s, eocd - 20 + 8, 8);
        EXPECT_EQ(s.compare(z, 4, std::string("PK\x06\x06", 4)), 0);
        // The ZIP64 end record's own size field must be 44, so any extensible data after the fixed
        // fields fails the test; its entry count, directory size and offset follow at +32, +40 and
        // +48.
        EXPECT_EQ(le(s, z + 4, 8), 44u);
        a.count = le(s, z + 32, 8);
        a.cd_size = le(s, z + 40, 8);
        a.cd_start = le(s, z + 48, 8);
    }
    // Entries are read in directory order, which the tests compare index by index with the
    // collected items.
    std::uint64_t at = a.cd_start;
    for (std::uint64_t i = 0; i < a.count; ++i) {
        // A missing signature stops the walk, so the entry count falls short and the callers' size
        // assertions fail.
        if (s.compare(at, 4, std::string("PK\x01\x02", 4)) != 0) {
            ADD_FAILURE() << "central header " << i << " missing";
            break;
        }
        Central c;
        c.made_by = static_cast<std::uint16_t>(le(s, at + 4, 2));
        c.needed = static_cast<std::uint16_t>(le(s, at + 6, 2));
        c.flags = static_cast<std::uint16_t>(le(s, at + 8, 2));
        c.method = static_cast<std::uint16_t>(le(s, at + 10, 2));
        c.time = static_cast<std::uint16_t>(le(s, at + 12, 2));
        c.date = static_cast<std::uint16_t>(le(s, at + 14, 2));
        c.crc = static_cast<std::uint32_t>(le(s, at + 16, 4));
        c.csize32 = static_cast<std::uint32_t>(le(s, at + 20, 4));
        c.usize32 = static_cast<std::uint32_t>(le(s, at + 24, 4));
        // Name, extra and comment lengths sit at +28, +30 and +32 of the 46-byte fixed header,
        // with the external attributes at +38 and the local header offset at +42.
        const auto nlen = le(s, at + 28, 2), xlen = le(s, at + 30, 2), clen = le(s, at + 32, 2);
        c.attributes = static_cast<std::uint32_t>(le(s, at + 38, 4));
        c.offset32 = static_cast<std::uint32_t>(le(s, at + 42, 4));
        c.name = s.substr(at + 46, nlen);
        c.extras = parse_extras(s, at + 46 + nlen, xlen);
        c.usize = c.usize32;
        c.csize = c.csize32;
        c.offset = c.offset32;
        // The ZIP64 extra carries only the fields whose 32-bit value is 0xFFFFFFFF, in the order
        // uncompressed size, compressed size, offset; (p += 8) - 8 reads at the old p and advances
        // it. With only the offset saturated, it is read from byte 0.
        if (c.extras.count(1)) {
            const std::string& z = c.extras[1];
            std::uint64_t p = 0;
            if (c.usize32 == 0xFFFFFFFFu) c.usize = le(z, (p += 8) - 8, 8);
            if (c.csize32 == 0xFFFFFFFFu) c.csize = le(z, (p += 8) - 8, 8);
            if (c.offset32 == 0xFFFFFFFFu) c.offset = le(z, (p += 8) - 8, 8);
        }
        a.entries.push_back(c);
        at += 46 + nlen + xlen + clen;
    }
    // The walk must end exactly where the recorded directory size says, so a wrong size or extra
    // length shows up here.
    EXPECT_EQ(at, a.cd_start + a.cd_size);
    return a;
}

inline Local local_at(const std::string& s, std::uint64_t at) {
    Local l;
    // The local header has 30 fixed bytes: CRC at +14, sizes at +18 and +22, name and extra
    // lengths at +26 and +28.
    EXPECT_EQ(s.compare(at, 4, std::string("PK\x03\x04", 4)), 0);
    l.needed = static_cast<std::uint16_t>(le(s, at + 4, 2));
    l.flags = static_cast<std::uint16_t>(le(s, at + 6, 2));
    l.method = static_cast<std::uint16_t>(le(s, at + 8, 2));
    l.crc = static_cast<std::uint32_t>(le(s, at + 14, 4));
    l.csize32 = static_cast<std::uint32_t>(le(s, at + 18, 4));
    l.usize32 = static_cast<std::uint32_t>(le(s, at + 22, 4));
    const auto nlen = le(s, at + 26, 2), xlen = le(s, at + 28, 2);
    l.name = s.substr(at + 30, nlen);
    l.extras = parse_extras(s, at + 30 + nlen, xlen);
    l.data = at + 30 + nlen + xlen;
    return l;
}

// Raw inflate of one entry's data; "<damaged>" when the stream is broken or
// does not end exactly at the end of the data.
inline std::string inflate_raw(const std::string& data) {
    z_stream z{};
    // A window of -15 selects raw deflate, with no zlib header or trailer.
    if (inflateInit2(&z, -15) != Z_OK) return "<damaged>";
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    char buf[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        // Each round drains into buf; Z_OK continues, while Z_STREAM_END or any error leaves the
        // loop.
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
        // Z_BUF_ERROR means no progress was possible, here because the input ran out before the
        // stream ended; empty data ends this way and counts as damaged.
        if (rc == Z_BUF_ERROR) break;
    }
    // Input left over after the end of the stream also gives "<damaged>", so trailing bytes in an
    // entry are caught.
    const bool good = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return good ? out : "<damaged>";
}

// The uncompressed content of a plain (not encrypted) entry.
inline std::string content(const std::string& zip, const Central& c) {
    const Local l = local_at(zip, c.offset);
    // The compressed size comes from the central header after ZIP64 substitution, not from the
    // local header, whose fields may be saturated.
    const std::string data = zip.substr(l.data, c.csize);
    // Any method other than 8 returns the bytes as stored, so for a link this is its target text.
    return c.method == 8 ? inflate_raw(data) : data;
}

}  // namespace zipwtest
