// ZIP reading beyond what the library checks: encrypted link targets,
// methods it cannot read, and archives whose parts disagree.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "packer/listing.h"
#include "packer/pack.h"
#include "packer/unpack.h"
#include "packer/zip/decrypt.h"
#include "test_util.h"
#include "packer/zip/winzip_aes.h"

#include <zlib.h>

namespace fs = std::filesystem;
using testutil::q;
using testutil::TempDir;

namespace {

std::uint16_t get16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t get32(const std::string& b, std::size_t at) {
    return get16(b, at) | static_cast<std::uint32_t>(get16(b, at + 2)) << 16;
}

void put16(std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xff);
    b[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::string& b, std::size_t at, std::uint32_t v) {
    put16(b, at, static_cast<std::uint16_t>(v & 0xffff));
    put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// Where the headers of one entry sit in an archive's bytes.
struct Headers {
    std::string name;
    std::size_t central = 0;
    std::size_t local = 0;
};

// The entries of a small archive (no ZIP64, no comment), found from the end
// record; independent of the reader under test.
std::vector<Headers> headers(const std::string& b) {
    std::vector<Headers> out;
    // The end record is 22 bytes when the archive has no comment, so it must sit exactly at size
    // minus 22; a trailing comment would misplace it and fail the signature check below.
    const std::size_t end = b.size() - 22;
    EXPECT_EQ(b.compare(end, 4, "PK\x05\x06"), 0);
    // Offset 16 of the end record holds where the central directory starts; offset 10 holds the
    // total number of entries, which bounds the loop.
    std::size_t at = get32(b, end + 16);
    for (int i = 0; i < get16(b, end + 10); ++i) {
        Headers h;
        h.central = at;
        // Each central header records its entry's local header offset at byte 42, and its name
        // starts right after the fixed 46 bytes.
        h.local = get32(b, at + 42);
        h.name = b.substr(at + 46, get16(b, at + 28));
        out.push_back(h);
        // Steps to the next central header past the fixed part and the name, extra and comment
        // whose lengths sit at bytes 28, 30 and 32.
        at += 46 + get16(b, at + 28) + get16(b, at + 30) + get16(b, at + 32);
    }
    return out;
}

// Looks up an entry by its exact stored name, with a trailing slash for folders.
const Headers& entry_named(const std::vector<Headers>& all, const std::string& name) {
    for (const auto& h : all)
        if (h.name == name) return h;
    // A missing name fails the test but still returns the first entry so the caller can go on; on
    // an empty list front() has nothing to return.
    ADD_FAILURE() << "no entry " << name;
    return all.front();
}

// Sets the method under WinZip AES in every AES extra field (local and
// central) of the archive.
void set_aes_method(std::string& b, std::uint16_t method) {
    // The extra field id 0x9901 and data size 7, both little-endian, as written by link_archive
    // below.
    const std::string marker("\x01\x99\x07\x00", 4);
    int found = 0;
    // Searches on from one byte past each match, so every copy is found, the local header's and
    // the central header's alike.
    for (std::size_t at = b.find(marker); at != std::string::npos; at = b.find(marker, at + 1)) {
        // Byte 9 of the extra field holds the method; bytes 4 to 8 hold version, vendor and
        // strength and are left alone.
        put16(b, at + 9, method);
        ++found;
    }
    // At least two matches are required because each entry carries the field in both of its
    // headers.
    EXPECT_GE(found, 2);
}

// The folder d with a file and a link to it.
std::string make_linked(const TempDir& d) {
    const std::string src = d / "src";
    fs::create_directories(src + "/d");
    testutil::write(src + "/d/ziel.txt", "Inhalt des Ziels\n");
    // A relative link, so the expected target after unpacking is the bare name "ziel.txt".
    fs::create_symlink("ziel.txt", src + "/d/verweis");
    return src;
}

std::string link_target(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow the link, so a regular file or a missing path yields an empty
    // string instead of a target.
    return fs::is_symlink(fs::symlink_status(path, ec)) ? fs::read_symlink(path, ec).string() : "";
}

enum class Crypt { None, ZipCrypto, Ae1, Ae2 };

// One link entry "verweis" -> `target`, written byte by byte: stored or
// deflated, plain or encrypted with the password "geheim".
std::string link_archive(const std::string& target, bool deflated, Crypt crypt) {
    // The CRC is computed over the plain target before any compression or encryption, as ZIP
    // requires.
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(target.data()), static_cast<uInt>(target.size())));
    std::string data = target;
    if (deflated) {
        z_stream z{};
        // A window of -15 makes zlib write raw deflate with no zlib header or checksum, which is
        // what ZIP method 8 holds.
        deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        // deflateBound gives enough room for one Z_FINISH call to finish; the result is then
        // shortened to total_out.
        data.assign(deflateBound(&z, target.size()), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(target.data()));
        z.avail_in = static_cast<uInt>(target.size());
        z.next_out = reinterpret_cast<Bytef*>(data.data());
        z.avail_out = static_cast<uInt>(data.size());
        deflate(&z, Z_FINISH);
        data.resize(z.total_out);
        deflateEnd(&z);
    }
    const std::uint16_t method = deflated ? 8 : 0;
    std::string extra;
    if (crypt == Crypt::ZipCrypto) {
        // Eleven filler bytes plus the high byte of the CRC form the 12-byte ZipCrypto header
        // whose last byte serves as the password check.
        std::string head = "zufaellig12";
        head.push_back(static_cast<char>(crc >> 24));
        data = head + data;
        packer::zip::ZipCrypto("geheim").encrypt(reinterpret_cast<unsigned char*>(data.data()), data.size());
    } else if (crypt != Crypt::None) {
        packer::zip::Aes aes;
        // A fixed salt (0, 17, 34, ...) keeps the archive bytes the same on every run.
        for (int i = 0; i < 16; ++i) aes.salt[i] = static_cast<unsigned char>(i * 17);
        EXPECT_TRUE(packer::zip::derive_keys(aes, "geheim"));
        packer::zip::encrypt(aes, reinterpret_cast<unsigned char*>(data.data()), data.size());
        unsigned char code[10];
        packer::zip::auth_code(aes, code);
        // Entry data for WinZip AES is laid out as salt (16 bytes for AES-256), password verifier
        // (2), ciphertext, then a 10-byte authentication code.
        data = std::string(reinterpret_cast<char*>(aes.salt), 16) + std::string(reinterpret_cast<char*>(aes.verifier), 2) +
               data + std::string(reinterpret_cast<char*>(code), 10);
        // Id 0x9901, 7 bytes: version, vendor "AE", strength 3 (AES-256), method.
        extra.assign(11, '\0');
        put16(extra, 0, 0x9901);
        put16(extra, 2, 7);
        put16(extra, 4, crypt == Crypt::Ae1 ? 1 : 2);
        extra[6] = 'A';
        extra[7] = 'E';
        extra[8] = 3;
        put16(extra, 9, method);
    }
    // With AES the header method becomes 99 and the real method moves into the extra field.
    const bool aes = crypt == Crypt::Ae1 || crypt == Crypt::Ae2;
    const std::string name = "verweis";
    auto header = [&](bool central) {
        std::string h(central ? 46 : 30, '\0');
        const std::size_t o = central ? 2 : 0;  // central headers carry "made by" first
        h.replace(0, 4, central ? "PK\x01\x02" : "PK\x03\x04");
        // Made-by 0x031e puts 3 (Unix) in the high byte, which lets the reader take the mode from
        // the external attributes.
        if (central) put16(h, 4, 0x031e);
        put16(h, 4 + o, 20);
        // Flag bit 0 marks the entry as encrypted.
        put16(h, 6 + o, crypt == Crypt::None ? 0 : 1);
        put16(h, 8 + o, aes ? 99 : method);
        // AE-2 stores a CRC of zero, so only the authentication code guards its data; AE-1 keeps
        // the real CRC.
        put32(h, 14 + o, crypt == Crypt::Ae2 ? 0 : crc);
        // The compressed size counts everything written for the entry, including the encryption
        // header and authentication code.
        put32(h, 18 + o, static_cast<std::uint32_t>(data.size()));
        put32(h, 22 + o, static_cast<std::uint32_t>(target.size()));
        put16(h, 26 + o, static_cast<std::uint16_t>(name.size()));
        put16(h, 28 + o, static_cast<std::uint16_t>(extra.size()));
        // The upper 16 bits of the external attributes hold a Unix mode: here file type symlink
        // (0120000) with permissions 0777.
        if (central) put32(h, 38, 0120777u << 16);
        return h + name + extra;
    };
    // The local header comes first at offset 0, which is why the central header's local offset
    // field can stay zero.
    const std::string local = header(false) + data;
    const std::string central = header(true);
    std::string end(22, '\0');
    end.replace(0, 4, "PK\x05\x06");
    // One entry on this disk and one entry in total.
    put16(end, 8, 1);
    put16(end, 10, 1);
    put32(end, 12, static_cast<std::uint32_t>(central.size()));
    // The central directory starts right after the single local entry, so its offset equals the
    // local part's length.
    put32(end, 16, static_cast<std::uint32_t>(local.size()));
    return local + central + end;
}

}  // namespace

// Link entries in every form: plain or encrypted, stored or deflated; the
// CRC is checked where the format carries one, the authentication code
// where it does not.
TEST(ZipRead, LinkTargetsAreReadAndChecked) {
    TempDir d;
    const std::string target = "ziel/ziel/ziel/ziel/ziel.txt";
    struct Case {
        const char* what;
        bool deflate;
        Crypt crypt;
        // Flip counts back from the first central header signature, i.e. from the end of the
        // entry's data; with AES the last 10 bytes are the authentication code, so 12 lands in the
        // encrypted target.
        std::size_t flip;  // byte to damage from the end of the entry data, 0: none
        const char* error;
    };
    const Case cases[] = {
        {"plain stored", false, Crypt::None, 0, ""},
        {"plain deflated", true, Crypt::None, 0, ""},
        {"ZipCrypto stored", false, Crypt::ZipCrypto, 0, ""},
        {"ZipCrypto deflated", true, Crypt::ZipCrypto, 0, ""},
        {"AE-1 deflated", true, Crypt::Ae1, 0, ""},
        {"AE-2 stored", false, Crypt::Ae2, 0, ""},
        {"plain stored, damaged", false, Crypt::None, 3, "err.damaged"},
        {"plain deflated, damaged", true, Crypt::None, 2, "err.damaged"},
        {"ZipCrypto stored, damaged", false, Crypt::ZipCrypto, 3, "err.password_wrong"},
        {"AE-1 stored, damaged", false, Crypt::Ae1, 12, "err.password_wrong"},
        {"AE-2 deflated, damaged", true, Crypt::Ae2, 12, "err.password_wrong"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = link_archive(target, c.deflate, c.crypt);
        if (c.flip) {
            const std::size_t data_end = bytes.find("PK\x01\x02");
            // XOR with 0x20 changes exactly one bit of one byte.
            bytes[data_end - c.flip] ^= 0x20;
        }
        const std::string archive = d / (std::to_string(n) + "-link.zip");
        testutil::write(archive, bytes);
        const std::string out = d / ("out" + std::to_string(n++));
        const packer::Result r = packer::unpack(archive, out, "geheim", nullptr, nullptr);
        // The expected code follows each case's table row; an empty string means success.
        EXPECT_EQ(r.error, c.error) << r.detail;
        if (r.ok) {
            EXPECT_EQ(link_target(out + "/verweis"), target);
        }
        // Whether the read succeeds or fails, no ".part" path may remain beside the output folder.
        EXPECT_FALSE(testutil::exists(out + ".part"));
    }
}

// Encrypted link entries as other tools write them: the target is decrypted
// and checked here, a missing or wrong password is named as such, also in a
// split set, and a listing needs no password.
TEST(ZipRead, EncryptedLinks) {
    TempDir d;
    const std::string src = make_linked(d);
    // The zip tool's -P writes ZipCrypto and -y stores the link itself instead of the file it
    // points to.
    ASSERT_EQ(testutil::sh("cd " + q(src) + " && zip -qry -P geheim " + q(d / "crypto.zip") + " d"), 0);
    ASSERT_EQ(testutil::sh("cd " + q(src) + " && 7z a -bd -tzip -mem=AES256 -pgeheim " + q(d / "aes.zip") + " d"), 0);
    // A split set: the same AES archive cut into parts.
    ASSERT_EQ(testutil::sh("cd " + q(d.path()) + " && split -b 200 -d -a 3 --numeric-suffixes=1 aes.zip teile.zip."),
              0);
    ASSERT_TRUE(testutil::exists(d / "teile.zip.003"));

    struct Case {
        const char* archive;
        const char* password;
        const char* error;
    };
    const Case cases[] = {
        {"crypto.zip", "geheim", ""},  {"crypto.zip", "falsch", "err.password_wrong"},
        {"crypto.zip", "", "err.password"}, {"aes.zip", "geheim", ""},
        {"aes.zip", "falsch", "err.password_wrong"}, {"aes.zip", "", "err.password"},
        {"teile.zip.001", "geheim", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " / " + c.password);
        const std::string target = d / ("out" + std::to_string(n++));
        const packer::Result r = packer::unpack(d / c.archive, target, c.password, nullptr, nullptr);
        EXPECT_EQ(r.error, c.error) << r.detail;
        // Success and an empty error code must go together in both directions.
        EXPECT_EQ(r.ok, std::string(c.error).empty());
        if (r.ok) {
            EXPECT_EQ(link_target(target + "/d/verweis"), "ziel.txt");
            EXPECT_EQ(testutil::read(target + "/d/ziel.txt"), "Inhalt des Ziels\n");
        } else {
            // A failed read must leave no output folder at all, not even a partial one.
            EXPECT_FALSE(testutil::exists(target));
        }
        EXPECT_FALSE(testutil::exists(target + ".part"));

        // The listing gets no password, so it must read names and counts from the headers alone,
        // even for the cases where unpacking was refused.
        const packer::Listing listing = packer::list(d / c.archive, nullptr, 100);
        EXPECT_TRUE(listing.ok) << listing.error << " " << listing.detail;
        EXPECT_EQ(listing.files, 2);
    }
}

// Methods the library cannot read name themselves instead of asking for a
// password that was given: in unpacking, listing and verifying.
TEST(ZipRead, UnreadableMethodsNameThemselves) {
    TempDir d;
    const std::string src = d / "src";
    fs::create_directories(src);
    testutil::write(src + "/a.txt", testutil::sample(2000, 4));
    packer::PackOptions options;
    options.format = packer::Format::Zip;
    options.threads = 1;
    options.checksums = false;
    // With threads and checksums kept fixed, both archives hold the single file a.txt and differ
    // only in the password.
    ASSERT_TRUE(packer::pack({src + "/a.txt"}, d / "plain.zip", options, nullptr).ok);
    options.password = "geheim";
    ASSERT_TRUE(packer::pack({src + "/a.txt"}, d / "aes.zip", options, nullptr).ok);

    struct Case {
        const char* base;
        std::function<void(std::string&, const Headers&)> patch;
        const char* detail;
    };
    auto method = [](std::uint16_t m) {
        return [m](std::string& b, const Headers& h) {
            // The method sits at byte 8 of the local header and byte 10 of the central header;
            // both are set so the two headers still agree.
            put16(b, h.local + 8, m);
            put16(b, h.central + 10, m);
        };
    };
    // Leaves the header method at 99 and changes only the method inside the AES extra fields.
    auto aes_method = [](std::uint16_t m) { return [m](std::string& b, const Headers&) { set_aes_method(b, m); }; };
    auto strong = [](std::string& b, const Headers& h) {
        // Sets flag bit 0 (encrypted) and bit 6 (strong encryption) in both headers, keeping the
        // other flags.
        put16(b, h.local + 6, get16(b, h.local + 6) | 0x41);
        put16(b, h.central + 8, get16(b, h.central + 8) | 0x41);
    };
    const Case cases[] = {
        {"plain.zip", method(9), "Deflate64"},
        {"plain.zip", method(6), "Implode"},
        {"plain.zip", method(1), "Shrink"},
        {"plain.zip", method(3), "Reduce"},
        {"plain.zip", strong, "PKWARE-Verschluesselung"},
        {"aes.zip", aes_method(14), "WinZip-AES mit LZMA"},
        {"aes.zip", aes_method(12), "WinZip-AES mit BZip2"},
        {"aes.zip", aes_method(98), "WinZip-AES mit PPMd"},
        {"aes.zip", aes_method(95), "WinZip-AES mit XZ"},
        {"aes.zip", aes_method(93), "WinZip-AES mit Zstandard"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        std::string bytes = testutil::read(d / c.base);
        // Each archive holds one entry, so the first header pair is the one patched.
        c.patch(bytes, headers(bytes).front());
        const std::string archive = d / ("m" + std::to_string(n) + ".zip");
        testutil::write(archive, bytes);

        const packer::Result r = packer::unpack(archive, d / ("out" + std::to_string(n++)), "geheim", nullptr, nullptr);
        // Each case expects the method error with the method's name in the detail, never a
        // password error, although "geheim" is given for plain and AES archives alike.
        EXPECT_EQ(r.error, "err.method");
        EXPECT_NE(r.detail.find(c.detail), std::string::npos) << r.detail;
        const packer::Listing listing = packer::list(archive, nullptr, 100);
        EXPECT_EQ(listing.error, "err.method");
        EXPECT_NE(listing.detail.find(c.detail), std::string::npos) << listing.detail;
        std::string message;
        EXPECT_FALSE(packer::verify(archive, "geheim", 2000, 1, &message, nullptr));
        EXPECT_NE(message.find(c.detail), std::string::npos) << message;
    }
}

// A damaged archive whose parts no longer agree is refused, however the
// library would have read it: link targets, names, types, counts.
TEST(ZipRead, DisagreeingPartsAreDamage) {
    TempDir d;
    const std::string src = make_linked(d);
    fs::create_directories(src + "/d/leer");
    packer::PackOptions options;
    options.format = packer::Format::Zip;
    options.threads = 1;
    options.checksums = false;
    ASSERT_TRUE(packer::pack({src + "/d"}, d / "a.zip", options, nullptr).ok);
    const std::string original = testutil::read(d / "a.zip");
    const std::vector<Headers> all = headers(original);

    struct Case {
        const char* what;
        std::function<void(std::string&)> patch;
    };
    const Headers link = entry_named(all, "d/verweis");
    const Headers file = entry_named(all, "d/ziel.txt");
    const Headers folder = entry_named(all, "d/leer/");
    const std::size_t end = original.size() - 22;
    const Case cases[] = {
        // The stored target "ziel.txt" becomes "ziel.tx?".
        {"link target", [&](std::string& b) { b[link.local + 30 + link.name.size() + get16(b, link.local + 28) + 7] ^= 1; }},
        {"local name", [&](std::string& b) { b[file.local + 30 + 2] = 'Z'; }},
        {"central name", [&](std::string& b) { b[file.central + 46 + 2] = 'Z'; }},
        {"unknown type", [&](std::string& b) { put16(b, file.central + 40, 0x91a4); }},
        {"link made on MS-DOS", [&](std::string& b) { put16(b, link.central + 4, 0x0014); }},
        {"device with data", [&](std::string& b) { put16(b, file.central + 40, 0x61a4); }},
        {"file made a folder", [&](std::string& b) { put16(b, file.central + 40, 0x41ed); }},
        {"folder with data", [&](std::string& b) { put32(b, folder.central + 24, 5); }},
        {"entry count", [&](std::string& b) {
             // Lowering both counts of the end record leaves one more central header than it
             // announces.
             put16(b, end + 8, static_cast<std::uint16_t>(get16(b, end + 8) - 1));
             put16(b, end + 10, static_cast<std::uint16_t>(get16(b, end + 10) - 1));
         }},
        {"local method", [&](std::string& b) { put16(b, file.local + 8, get16(b, file.local + 8) ^ 8); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = original;
        c.patch(bytes);
        // Guards against a patch that leaves the bytes unchanged, which would let the case pass
        // without testing anything.
        ASSERT_NE(bytes, original);
        const std::string archive = d / ("m" + std::to_string(n) + ".zip");
        testutil::write(archive, bytes);
        const std::string target = d / ("out" + std::to_string(n++));
        const packer::Result r = packer::unpack(archive, target, "", nullptr, nullptr);
        EXPECT_EQ(r.error, "err.damaged") << r.detail;
        EXPECT_FALSE(testutil::exists(target));
        std::string message;
        EXPECT_FALSE(packer::verify(archive, "", 17, 1, &message, nullptr));
    }
    // The undamaged archive reads back.
    const packer::Result r = packer::unpack(d / "a.zip", d / "gut", "", nullptr, nullptr);
    EXPECT_TRUE(r.ok) << r.error << " " << r.detail;
    EXPECT_EQ(link_target(d / "gut/d/verweis"), "ziel.txt");
    std::string message;
    EXPECT_TRUE(packer::verify(d / "a.zip", "", 17, 1, &message, nullptr)) << message;
}

// With the right password the two-byte check passes; a changed byte of the
// encrypted data then fails the authentication code: damage, which must not
// be reported as a wrong password, and must not unpack.
TEST(ZipRead, ChangedAesDataIsDamageNotAWrongPassword) {
    TempDir d;
    fs::create_directories(d / "src");
    testutil::write(d / "src/klartext.txt", testutil::sample(20000, 5));
    packer::PackOptions options;
    options.format = packer::Format::Zip;
    options.password = "geheim";
    options.checksums = false;
    ASSERT_TRUE(packer::pack({d / "src"}, d / "a.zip", options, nullptr).ok);
    std::string bytes = testutil::read(d / "a.zip");
    const Headers file = entry_named(headers(bytes), "src/klartext.txt");
    // Past the local header, the salt (16 bytes) and the password check (2).
    const std::size_t data = file.local + 30 + get16(bytes, file.local + 26) + get16(bytes, file.local + 28) + 18;
    // Data 100 bytes into the ciphertext changes while the verifier still matches, so only the
    // authentication code can detect it.
    bytes[data + 100] ^= 0x20;
    testutil::write(d / "m.zip", bytes);

    const packer::Result r = packer::unpack(d / "m.zip", d / "out", "geheim", nullptr, nullptr);
    EXPECT_EQ(r.error, "err.damaged") << r.detail;
    EXPECT_FALSE(testutil::exists(d / "out"));
    std::string message;
    EXPECT_FALSE(packer::verify(d / "m.zip", "geheim", 20000, 1, &message, nullptr));
    // The unpatched archive still unpacks with the same password, which rules out a wrong password
    // as the cause above.
    EXPECT_TRUE(packer::unpack(d / "a.zip", d / "gut", "geheim", nullptr, nullptr).ok);
}
