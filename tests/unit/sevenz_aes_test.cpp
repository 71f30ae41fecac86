// Password-protected 7z archives made by 7-Zip: with the list of names in
// the clear or encrypted too, LZMA and LZMA2, solid or one folder per file,
// a branch filter; and damaged copies that must never unpack to other content.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <set>

#include <zlib.h>

#include "packer/listing.h"
#include "packer/unpack.h"
#include "test_util.h"

namespace fs = std::filesystem;
using testutil::q;
using testutil::sh;
using testutil::TempDir;

namespace {

constexpr const char* kPassword = "geheim \xC3\xA4\xE2\x82\xAC";  // not only ASCII: UTF-16 in the key

struct Layout {
    const char* file;
    const char* options;
};

const Layout kLayouts[] = {
    {"lzma-solid.7z", "-m0=lzma -ms=on"},
    {"lzma2-files.7z", "-m0=lzma2 -ms=off"},
    {"lzma2-solid-hidden.7z", "-m0=lzma2 -ms=on -mhe=on"},
    {"lzma-files-hidden.7z", "-m0=lzma -ms=off -mhe=on"},
    {"bcj-hidden.7z", "-mf=BCJ -m0=lzma -mhe=on"},
    {"bcj2.7z", "-mf=BCJ2"},  // four packed streams, each with its own AES coder
    {"stored.7z", "-mx=0"},
    {"stored-hidden.7z", "-mx=0 -mhe=on"},
};

// Text, incompressible bytes, an executable, empty files and folders.
void make_tree(const std::string& root) {
    fs::create_directories(root + "/d/leer");
    fs::create_directories(root + "/d/unter/tiefer");
    testutil::write(root + "/d/text.txt", testutil::sample(60000, 1));
    testutil::write(root + "/d/unter/zahlen.txt", testutil::sample(5000, 2));
    std::string noise(70000, '\0');
    std::mt19937 rng(3);
    for (auto& c : noise) c = static_cast<char>(rng());
    testutil::write(root + "/d/unter/tiefer/noise.bin", noise);
    testutil::write(root + "/d/leer.txt", "");
    testutil::write(root + "/d/unter/auch-leer", "");
    fs::copy_file("/bin/true", root + "/d/true");
}

std::uint64_t file_bytes(const std::map<std::string, std::string>& snap, int* files) {
    std::uint64_t n = 0;
    *files = 0;
    for (const auto& [k, v] : snap)
        if (v != "<dir>") {
            n += v.size();
            ++*files;
        }
    return n;
}

class SevenZipAes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        make_tree(*dir_ / "src");
        for (const Layout& l : kLayouts) {
            std::string cmd = "cd ";
            for (const std::string& part : {q(*dir_ / "src"), std::string(" && 7z a -bd -bso0 "), std::string(l.options),
                                            std::string(" -p"), q(kPassword), std::string(" "), q(*dir_ / l.file),
                                            std::string(" d")})
                cmd += part;
            ASSERT_EQ(sh(cmd), 0) << l.file;
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static TempDir* dir_;
};

TempDir* SevenZipAes::dir_ = nullptr;


// Damaged copies of `file`: failing is fine, success only with the original content.
int silent_damage(const std::string& file, int count, unsigned seed, const std::map<std::string, std::string>& want,
                  const TempDir& d) {
    const std::string bytes = testutil::read(file);
    std::mt19937 rng(seed);
    int silent = 0;
    for (int i = 0; i < count; ++i) {
        const std::string damaged = d / "m.7z";
        testutil::write(damaged, testutil::mutate(bytes, rng));
        std::string target = d / "m";
        target += std::to_string(i);
        const packer::Result r = packer::unpack(damaged, target, kPassword, nullptr, nullptr);
        if (!r.ok) {
            EXPECT_FALSE(testutil::exists(target)) << i;
            continue;
        }
        const auto diff = testutil::differences(want, testutil::snapshot(target));
        if (!diff.empty()) {
            ++silent;
            ADD_FAILURE() << "mutation " << i << ": " << diff.front();
        }
        fs::remove_all(target);
    }
    return silent;
}

}  // namespace

TEST_F(SevenZipAes, EveryLayoutUnpacksListsAndVerifiesWithThePasswordOnly) {
    const TempDir& d = *dir_;
    const auto want = testutil::snapshot(d / "src");
    int files = 0;
    const std::uint64_t bytes = file_bytes(want, &files);
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.file);
        const std::string archive = d / l.file;
        const bool hidden = std::string(l.options).find("-mhe=on") != std::string::npos;

        const packer::Result ok = packer::unpack(archive, d / "out", kPassword, nullptr, nullptr);
        ASSERT_TRUE(ok.ok) << ok.error << " " << ok.detail;
        EXPECT_TRUE(testutil::differences(want, testutil::snapshot(d / "out")).empty());
        fs::remove_all(d / "out");

        const struct {
            const char* password;
            const char* key;
        } refusals[] = {{"", "err.password"}, {"geheim", "err.password_wrong"}, {"geheim \xC3\xA4", "err.password_wrong"}};
        for (const auto& r : refusals) {
            const packer::Result bad = packer::unpack(archive, d / "out", r.password, nullptr, nullptr);
            EXPECT_FALSE(bad.ok);
            EXPECT_EQ(bad.error, r.key) << "'" << r.password << "': " << bad.detail;
            EXPECT_FALSE(testutil::exists(d / "out"));
        }

        // Names in the clear list without a password (and say the data are
        // encrypted); encrypted names ask for it.
        const packer::Listing bare = packer::list(archive, nullptr, 1000);
        EXPECT_EQ(bare.ok, !hidden) << bare.error;
        if (hidden) {
            EXPECT_EQ(bare.error, "err.password");
        } else {
            EXPECT_TRUE(bare.encrypted);
        }
        const packer::Listing listed = packer::list(archive, nullptr, 1000, kPassword);
        ASSERT_TRUE(listed.ok) << listed.error << " " << listed.detail;
        EXPECT_EQ(listed.files, files);
        EXPECT_EQ(listed.total_bytes, bytes);
        EXPECT_EQ(listed.format_label, "7Z");

        std::string message;
        EXPECT_TRUE(packer::verify(archive, kPassword, bytes, files, &message, nullptr)) << message;
        EXPECT_FALSE(packer::verify(archive, "geheim", bytes, files, &message, nullptr));
    }
}

// Every cut and a spread of bit flips over archives with names in the clear
// and encrypted, then a seeded mutation run over an encrypted list of names.
TEST_F(SevenZipAes, DamagedCopiesNeverUnpackToOtherContent) {
    const TempDir& d = *dir_;
    const auto want = testutil::snapshot(d / "src");
    int silent = 0;
    for (const char* file : {"lzma2-files.7z", "bcj-hidden.7z", "stored.7z"}) {
        SCOPED_TRACE(file);
        const std::string bytes = testutil::read(d / file);
        for (std::size_t step = 0; step < 16; ++step) {
            const std::size_t at = bytes.size() * step / 16 + step;
            std::string cut = bytes.substr(0, at);
            std::string flipped = bytes;
            flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
            for (const std::string& damaged : {cut, flipped}) {
                testutil::write(d / "c.7z", damaged);
                const packer::Result r = packer::unpack(d / "c.7z", d / "c", kPassword, nullptr, nullptr);
                EXPECT_FALSE(r.ok) << "at " << at;  // every byte counts: a checksum or the data change
                if (r.ok) fs::remove_all(d / "c");
                EXPECT_NE(r.error, "err.password") << at;
                // The encrypted header proved the password right: changed
                // data (or a cut) are damage, not a wrong password.
                const bool data = damaged.size() < bytes.size() || at < bytes.size() / 2;
                if (std::string(file) == "bcj-hidden.7z" && at >= 32 && data) {
                    EXPECT_EQ(r.error, "err.damaged") << at << " " << r.detail;
                }
            }
        }
    }
    silent += silent_damage(d / "lzma2-solid-hidden.7z", 300, 20261213, want, d);
    silent += silent_damage(d / "lzma-solid.7z", 60, 7, want, d);
    std::printf("7z-aes %d of 360 damaged archives unpacked to other content\n", silent);
    EXPECT_EQ(silent, 0);
}

// Past the decryption a method the library does not read is named as such,
// whether the names are encrypted or not.
TEST_F(SevenZipAes, UnreadableMethodBehindThePasswordIsNamed) {
    const TempDir& d = *dir_;
    ASSERT_EQ(sh("cd " + q(d / "src") + " && 7z a -bd -bso0 -m0=Deflate64 -pgeheim ../d64.7z d && "
                 "7z a -bd -bso0 -m0=Deflate64 -mhe=on -pgeheim ../d64h.7z d"),
              0);
    for (const char* file : {"d64.7z", "d64h.7z"}) {
        SCOPED_TRACE(file);
        const packer::Result r = packer::unpack(d / file, d / "out", "geheim", nullptr, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "err.method") << r.detail;
        EXPECT_NE(r.detail.find("Deflate64"), std::string::npos) << r.detail;
        EXPECT_FALSE(testutil::exists(d / "out"));
    }
}

// A split set with encrypted names opens from any part, and only with the password.
TEST_F(SevenZipAes, SplitSetWithEncryptedNames) {
    const TempDir& d = *dir_;
    ASSERT_EQ(sh("cd " + q(d / "src") + " && 7z a -bd -bso0 -v40k -mhe=on -pgeheim ../teile.7z d"), 0);
    ASSERT_TRUE(testutil::exists(d / "teile.7z.003"));
    const packer::Result none = packer::unpack(d / "teile.7z.002", d / "out", "", nullptr, nullptr);
    EXPECT_EQ(none.error, "err.password");
    const packer::Result r = packer::unpack(d / "teile.7z.002", d / "out", "geheim", nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.error << " " << r.detail;
    EXPECT_TRUE(testutil::differences(testutil::snapshot(d / "src"), testutil::snapshot(d / "out")).empty());
    fs::remove_all(d / "out");
}

// A header whose checksums were made to fit after it was changed: our own
// parser takes it apart and rewrites it, so it must stay within its bytes
// whatever the fields say, and end in a clear answer.
TEST_F(SevenZipAes, ChangedHeadersWithFittingChecksums) {
    const TempDir& d = *dir_;
    ASSERT_EQ(sh("cd " + q(d / "src") + " && 7z a -bd -bso0 -mhc=off -ms=off -mf=BCJ2 -pgeheim ../plain-header.7z d"),
              0);
    const std::string bytes = testutil::read(d / "plain-header.7z");
    ASSERT_GT(bytes.size(), 32u);
    auto le = [&](std::size_t at, int n) {
        std::uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    const std::uint64_t offset = le(12, 8), size = le(20, 8);
    ASSERT_EQ(32 + offset + size, bytes.size());
    const std::string body = bytes.substr(32, offset), header = bytes.substr(32 + offset);
    auto put = [](std::string& out, std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto crc = [](const std::string& s) {
        return crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()));
    };
    const std::set<std::string> answers = {"err.damaged", "err.method", "err.7z_encrypted", "err.password_wrong",
                                           "err.unsupported"};
    std::mt19937 rng(4711);
    for (int i = 0; i < 150; ++i) {
        std::string h = header;
        for (unsigned k = 0, n = 1 + rng() % 3; k < n; ++k) {
            const std::size_t at = rng() % h.size();
            static const unsigned char kValues[] = {0x00, 0x01, 0x07, 0x7F, 0x80, 0xC0, 0xFF};
            h[at] = rng() % 2 ? static_cast<char>(h[at] ^ (1u << (rng() % 8)))
                              : static_cast<char>(kValues[rng() % sizeof kValues]);
        }
        std::string tail;
        put(tail, offset, 8);
        put(tail, h.size(), 8);
        put(tail, crc(h), 4);
        std::string archive = bytes.substr(0, 8);
        put(archive, crc(tail), 4);
        archive += tail + body + h;
        testutil::write(d / "h.7z", archive);
        const std::string target = d / "h";
        const packer::Result r = packer::unpack(d / "h.7z", target, "geheim", nullptr, nullptr);
        if (r.ok) {
            fs::remove_all(target);
            continue;
        }
        EXPECT_EQ(answers.count(r.error), 1u) << i << ": " << r.error << " " << r.detail;
        EXPECT_FALSE(testutil::exists(target)) << i;
    }
}

// A link's target is data the library reads with the entry's header; a
// wrong password shows there first and is still named as such.
TEST_F(SevenZipAes, WrongPasswordOnALinkFirst) {
    const TempDir& d = *dir_;
    fs::create_directories(d / "links/l");
    fs::create_symlink("ziel.txt", d / "links/l/a-verweis");
    testutil::write(d / "links/l/ziel.txt", "Moehre\n");
    ASSERT_EQ(sh("cd " + q(d / "links") + " && 7z a -bd -bso0 -pgeheim ../links.7z l"), 0);
    const packer::Result wrong = packer::unpack(d / "links.7z", d / "out", "falsch", nullptr, nullptr);
    EXPECT_EQ(wrong.error, "err.password_wrong") << wrong.detail;
    EXPECT_FALSE(testutil::exists(d / "out"));
    const packer::Result r = packer::unpack(d / "links.7z", d / "out", "geheim", nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.error << " " << r.detail;
    EXPECT_TRUE(testutil::differences(testutil::snapshot(d / "links"), testutil::snapshot(d / "out")).empty());
    fs::remove_all(d / "out");
}
