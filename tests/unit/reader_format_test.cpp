// What the reader refuses and how it names it: foreign formats and
// look-alikes, damaged ZIPs, entries whose data does not match their size,
// and 7z archives with encryption or methods the library cannot read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "reader_fixture.h"

using testutil::TempDir;
using testutil::q;
using testutil::sh;

namespace {

std::string random_bytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    std::mt19937 rng(seed);
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

void put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t get32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

}  // namespace

TEST(ReaderFormat, ForeignFormatsAndLookAlikesAreUnsupported) {
    TempDir d;
    readertest::reader_tree(d / "src");
    ASSERT_EQ(sh("cd " + q(d / "src") + " && (find d | cpio -o -H newc > ../x.cpio) && cd .. && "
                 "(gzip -c x.cpio > x.cpio.gz) && tar -cf e.tar --files-from /dev/null && (gzip -c e.tar > e.tar.gz)"),
              0);
    // An ISO 9660 image starts with 32 KiB of zeros: the tar reader alone would take it as an empty archive.
    testutil::write(d / "iso", std::string(32768, '\0') + "\x01" "CD001" + random_bytes(4000, 1));
    testutil::write(d / "zeros-then-data", std::string(8192, '\0') + "Hase");
    testutil::write(d / "rar", std::string("Rar!\x1A\x07\x00", 7) + random_bytes(3000, 2));
    testutil::write(d / "random", random_bytes(100000, 3));
    testutil::write(d / "empty", "");
    const struct {
        const char* file;
        const char* detail;
    } cases[] = {
        {"iso", "ISO 9660"},      {"zeros-then-data", "unbekanntes Format"},
        {"x.cpio", "cpio"},       {"x.cpio.gz", "cpio"},
        {"rar", "RAR"},           {"random", "unbekanntes Format"},
        {"empty", "leere Datei"},
    };
    for (const auto& c : cases) readertest::expect_fails(d / c.file, d.path(), "err.unsupported", c.detail);

    // Compressed data that is no tar: foreign when the stream is intact,
    // damaged when the stream's own check fails.
    testutil::write(d / "noise", random_bytes(200000, 4));
    ASSERT_EQ(sh("cd " + q(d.path()) + " && (gzip -c noise > noise.gz)"), 0);
    readertest::expect_fails(d / "noise.gz", d.path(), "err.unsupported", "unbekanntes Format");
    std::string broken = testutil::read(d / "noise.gz");
    broken[broken.size() - 8] = static_cast<char>(broken[broken.size() - 8] ^ 1);
    testutil::write(d / "noise.gz", broken);
    readertest::expect_fails(d / "noise.gz", d.path(), "err.damaged");

    // A real empty tar stays a success, plain and compressed.
    for (const char* empty : {"e.tar", "e.tar.gz"}) {
        SCOPED_TRACE(empty);
        const packer::Result r = packer::unpack(d / empty, d / "out", "", nullptr, nullptr);
        EXPECT_TRUE(r.ok) << r.error << " " << r.detail;
        EXPECT_EQ(r.entries, 0);
        std::filesystem::remove_all(d / "out");
        const packer::Listing l = packer::list(d / empty, nullptr, 10);
        EXPECT_TRUE(l.ok) << l.error << " " << l.detail;
        EXPECT_EQ(l.files, 0);
        std::string message;
        EXPECT_TRUE(packer::verify(d / empty, "", 0, 0, &message, nullptr)) << message;
    }
}

// The tar reader ends quietly where the input ends at a header; without its
// end marker a tar has lost its tail, and no one can tell how much of it.
// One zero block of the two is enough of a marker.
TEST(ReaderFormat, TarWithoutItsEndMarkerIsDamaged) {
    TempDir d;
    readertest::reader_tree(d / "src");
    testutil::write(d / "h.txt", "Hase\n");
    ASSERT_EQ(sh("cd " + q(d.path()) + " && tar -b1 --sort=name -cf x.tar -C src d && tar -b1 -cf one.tar h.txt"), 0);
    const std::string tar = testutil::read(d / "x.tar");
    const std::size_t end = tar.size() - 1024;
    const std::size_t last = tar.find("d/sub/text.txt");
    ASSERT_EQ(last % 512, 0u);
    ASSERT_EQ(tar.substr(end), std::string(1024, '\0'));
    testutil::write(d / "lone-zero-block.tar", tar.substr(0, end + 512));
    readertest::expect_reads(d / "lone-zero-block.tar", d.path(), testutil::snapshot(d / "src"), "TAR");

    testutil::write(d / "no-marker.tar", tar.substr(0, end));
    testutil::write(d / "cut-at-a-header.tar", tar.substr(0, last));
    // The smallest case: one header and one data block.
    testutil::write(d / "one-no-marker.tar", testutil::read(d / "one.tar").substr(0, 1024));
    ASSERT_EQ(sh("cd " + q(d.path()) + " && (gzip -c no-marker.tar > no-marker.tar.gz)"), 0);
    for (const char* cut : {"no-marker.tar", "cut-at-a-header.tar", "one-no-marker.tar", "no-marker.tar.gz"})
        readertest::expect_fails(d / cut, d.path(), "err.damaged", "ohne Endmarke");
}

// Only the seekable ZIP reader is used: a ZIP without its central directory
// is damage, never a handful of loose files.
TEST(ReaderFormat, ZipWithoutItsDirectoryIsDamaged) {
    TempDir d;
    readertest::reader_tree(d / "src");
    ASSERT_EQ(sh("cd " + q(d / "src") + " && zip -qr ../a.zip d"), 0);
    const std::string bytes = testutil::read(d / "a.zip");
    const std::size_t directory = bytes.rfind(std::string("PK\x01\x02", 4), bytes.size());
    ASSERT_NE(directory, std::string::npos);
    testutil::write(d / "cut.zip", bytes.substr(0, bytes.find(std::string("PK\x01\x02", 4))));
    // The end record is there, the directory it points to is overwritten.
    std::string broken = bytes;
    const std::size_t first = bytes.find(std::string("PK\x01\x02", 4));
    std::memset(broken.data() + first, 'x', directory - first + 4);
    testutil::write(d / "broken.zip", broken);
    readertest::expect_fails(d / "cut.zip", d.path(), "err.damaged");
    readertest::expect_fails(d / "broken.zip", d.path(), "err.damaged");
}

// A regular file's data must be as long as declared: longer data is never
// cut off silently, shorter data never padded out to the declared size.
TEST(ReaderFormat, DataNotMatchingTheDeclaredSizeIsDamage) {
    TempDir d;
    testutil::write(d / "f.txt", testutil::sample(10000, 5));
    ASSERT_EQ(sh("cd " + q(d.path()) + " && zip -q -0 stored.zip f.txt && zip -q -9 deflated.zip f.txt"), 0);
    const struct {
        const char* zip;
        std::int64_t delta;
    } cases[] = {{"stored.zip", -100}, {"stored.zip", 1000000}, {"deflated.zip", -100}, {"deflated.zip", 1000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zip) + " " + std::to_string(c.delta));
        std::string bytes = testutil::read(d / c.zip);
        const std::size_t local = bytes.find(std::string("PK\x03\x04", 4));
        const std::size_t central = bytes.find(std::string("PK\x01\x02", 4));
        const std::uint32_t size = get32(bytes, local + 22) + static_cast<std::uint32_t>(c.delta);
        put32(bytes, local + 22, size);
        put32(bytes, central + 24, size);
        testutil::write(d / "patched.zip", bytes);
        const packer::Result r = packer::unpack(d / "patched.zip", d / "out", "", nullptr, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "err.damaged") << r.detail;
        EXPECT_NE(r.detail.find("f.txt"), std::string::npos) << r.detail;
        EXPECT_FALSE(testutil::exists(d / "out"));
        std::string message;
        EXPECT_FALSE(packer::verify(d / "patched.zip", "", 10000, 1, &message, nullptr));
    }
}

TEST(ReaderFormat, SevenZipEncryptionAndUnreadableMethodsAreNamed) {
    TempDir d;
    testutil::write(d / "t.txt", testutil::sample(20000, 6));
    ASSERT_EQ(sh("cd " + q(d.path()) + " && 7z a -bd -pgeheim enc.7z t.txt && 7z a -bd -pgeheim -mhe=on hdr.7z t.txt && "
                 "7z a -bd -m0=Deflate64 d64.7z t.txt && 7z a -bd -mf=ARM64 arm64.7z t.txt && "
                 "7z a -bd -m0=PPC -m1=BZip2 ppc.7z t.txt && 7z a -bd -mf=PPC ok.7z t.txt && "
                 "7z a -bd -m0=PPMd -mf=BCJ bcj.7z t.txt && 7z a -bd -mhc=off -m0=LZMA -mf=ARMT armt.7z t.txt"),
              0);
    const struct {
        const char* file;
        const char* password;
        const char* key;
        const char* detail;
    } cases[] = {
        {"enc.7z", "", "err.password", ""},             {"enc.7z", "falsch", "err.password_wrong", ""},
        {"hdr.7z", "", "err.password", ""},             {"hdr.7z", "falsch", "err.password_wrong", ""},
        {"d64.7z", "", "err.method", "Deflate64"},      {"arm64.7z", "", "err.method", "ARM64"},
        {"ppc.7z", "", "err.method", "PPC"},
        // Taken on by the library but decoded wrongly; our own look at the
        // header (compressed, and plain) names the combination.
        {"bcj.7z", "", "err.method", "BCJ"},            {"armt.7z", "", "err.method", "ARMT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " password '" + c.password + "'");
        const packer::Result r = packer::unpack(d / c.file, d / "out", c.password, nullptr, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.key) << r.detail;
        EXPECT_NE(r.detail.find(c.detail), std::string::npos) << r.detail;
        EXPECT_FALSE(testutil::exists(d / "out"));
    }
    // Listing an encrypted list of names asks for the password.
    EXPECT_EQ(packer::list(d / "hdr.7z", nullptr, 10).error, "err.password");
    // The PowerPC filter over LZMA2 is one the library reads.
    const packer::Result ok = packer::unpack(d / "ok.7z", d / "out", "", nullptr, nullptr);
    ASSERT_TRUE(ok.ok) << ok.error << " " << ok.detail;
    EXPECT_EQ(testutil::read(d / "out/t.txt"), testutil::read(d / "t.txt"));
}
