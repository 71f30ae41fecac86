// Archives from the 7z writer, read back by 7z, bsdtar and our own unpacker.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "packer/listing.h"
#include "packer/unpack.h"
#include "test_util.h"
#include "packer/sevenz/sevenz_write.h"
#include "packer/io/sink.h"
#include "packer/common/sysinfo.h"

namespace fs = std::filesystem;
using testutil::TempDir;

namespace {

using testutil::q;
using testutil::sh;

bool have(const char* tool) { return sh(std::string("command -v ") + tool) == 0; }

// Text, noise and runs of zeros: compressible, but not trivially.
std::string mixed(std::size_t n, unsigned seed) {
    static const char* const kWords[] = {"Hase ", "Kiste ", "packen ", "Moehre ", "\n", "2026 "};
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(n + 4096);
    while (s.size() < n) {
        switch (rng() % 16) {
            case 0:
                for (int i = 0; i < 4096; ++i) s += static_cast<char>(rng());
                break;
            case 1:
                s.append(rng() % 2048, '\0');
                break;
            default:
                for (int i = 0; i < 64; ++i) s += kWords[rng() % 6];
        }
    }
    s.resize(n);
    return s;
}

using testutil::differences;
using testutil::snapshot;

// Builds items for everything below `root` (root itself excluded), as the
// packer collects them: folders before their contents, names sorted.
std::vector<zipw::Item> items_below(const std::string& root) {
    std::vector<std::string> paths;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        paths.push_back(it->path().string());
    std::sort(paths.begin(), paths.end());
    std::vector<zipw::Item> items;
    for (const auto& p : paths) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        zipw::Item it;
        it.src = p;
        it.name = fs::path(p).lexically_relative(root).string();
        it.mtime = st.st_mtime;
        it.mode = st.st_mode;
        it.kind = S_ISDIR(st.st_mode) ? 1 : S_ISLNK(st.st_mode) ? 2 : 0;
        it.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
        items.push_back(it);
    }
    return items;
}

packer::Result write_archive(const std::vector<zipw::Item>& items, const std::string& out, int level,
                             int threads, packer::Progress* progress = nullptr) {
    std::string message;
    auto sink = Sink::open(out, 0, &message);
    EXPECT_TRUE(sink) << message;
    if (!sink) return {};
    packer::Result r = ::sevenz::write(items, *sink, level, threads, progress);
    if (r.ok)
        EXPECT_TRUE(sink->commit(nullptr));
    else
        sink->discard();
    return r;
}

// Packs `src` at level 5 into parts of 64 KiB named after `first`; the parts
// come back (empty when packing failed).
std::vector<std::string> write_split(const std::string& src, const std::string& first) {
    std::string message;
    auto sink = Sink::open(first, 65536, &message);
    EXPECT_TRUE(sink) << message;
    if (!sink) return {};
    const packer::Result r = ::sevenz::write(items_below(src), *sink, 5, 2, nullptr);
    EXPECT_TRUE(r.ok) << r.error;
    std::vector<std::string> parts;
    if (!r.ok) {
        sink->discard();
        return {};
    }
    EXPECT_TRUE(sink->commit(&parts));
    return parts;
}

// Every reader must give back exactly what was packed.
void expect_readable(const std::string& archive, const std::string& src, const TempDir& d) {
    const auto want = snapshot(src);
    EXPECT_EQ(sh("7z t " + q(archive)), 0);

    const std::string by7z = d / "by7z";
    ASSERT_EQ(sh("7z x -y -o" + q(by7z) + " " + q(archive)), 0);
    EXPECT_EQ(differences(want, snapshot(by7z)), std::vector<std::string>()) << "7z x";

    const std::string bytar = d / "bytar";
    fs::create_directories(bytar);
    ASSERT_EQ(sh("bsdtar -x -C " + q(bytar) + " -f " + q(archive)), 0);
    EXPECT_EQ(differences(want, snapshot(bytar)), std::vector<std::string>()) << "bsdtar";

    const std::string ours = d / "ours";
    const packer::Result u = packer::unpack(archive, ours, "", nullptr, nullptr);
    ASSERT_TRUE(u.ok) << u.error << " " << u.detail;
    EXPECT_EQ(differences(want, snapshot(ours)), std::vector<std::string>()) << "packer::unpack";
}

class SevenzArchive : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have("7z") || !have("bsdtar")) GTEST_SKIP() << "7z or bsdtar missing";
    }
    TempDir d;
};

TEST_F(SevenzArchive, OneFile) {
    const std::string src = d / "src";
    fs::create_directories(src);
    testutil::write(src + "/brief.txt", mixed(100000, 1));
    const auto items = items_below(src);
    const packer::Result r = write_archive(items, d / "a.7z", 5, 2);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.entries, 1);
    EXPECT_TRUE(r.error.empty());
    expect_readable(d / "a.7z", src, d);
}

TEST_F(SevenzArchive, ManyEntriesOfEveryKind) {
    const std::string src = d / "src";
    testutil::awkward_files(src + "/Ordner");
    fs::create_directories(src + "/Ordner/tief");
    testutil::write(src + "/Ordner/\xF0\x9F\x90\xB0 Hase.txt", "emoji\n");
    testutil::write(src + "/Ordner/tief/gross.bin", mixed(1500000, 2));
    fs::permissions(src + "/Ordner/tief/gross.bin", fs::perms::owner_read | fs::perms::owner_write);
    for (unsigned i = 0; i < 40; ++i)
        testutil::write(src + "/Ordner/tief/klein" + std::to_string(i), mixed(i * 37, 3 + i));
    const std::string epoch = src + "/Ordner/alt.txt";
    testutil::write(epoch, "1970\n");
    fs::last_write_time(epoch, fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(0)));

    const auto items = items_below(src);
    packer::Progress progress;
    const packer::Result r = write_archive(items, d / "a.7z", 5, 2, &progress);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.entries, static_cast<int>(items.size()));
    // The progress counts files (and links), not folders.
    const auto folders = std::count_if(items.begin(), items.end(), [](const zipw::Item& it) { return it.kind == 1; });
    EXPECT_EQ(progress.files.load(), static_cast<int>(items.size() - static_cast<std::size_t>(folders)));
    std::uint64_t bytes = 0;
    for (const auto& it : items) bytes += it.size;
    EXPECT_EQ(progress.done.load(), bytes);
    expect_readable(d / "a.7z", src, d);

    for (const char* dir : {"by7z", "bytar"}) {
        struct stat st {};
        ASSERT_EQ(::stat((d / dir + "/Ordner/alt.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, 0) << dir;
        ASSERT_EQ(::stat((d / dir + "/Ordner/tief/gross.bin").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << dir;
    }
}

TEST_F(SevenzArchive, OnlyFoldersAndEmptyFiles) {
    const std::string src = d / "src";
    fs::create_directories(src + "/a/b");
    fs::create_directories(src + "/c");
    testutil::write(src + "/a/leer", "");
    testutil::write(src + "/c/auch leer", "");
    const auto items = items_below(src);
    const packer::Result r = write_archive(items, d / "a.7z", 1, 2);
    ASSERT_TRUE(r.ok) << r.error;
    // Nothing packed: the header follows the start header at once and has
    // no stream information.
    const std::string bytes = testutil::read(d / "a.7z");
    ASSERT_GT(bytes.size(), 34u);
    EXPECT_EQ(bytes.substr(12, 8), std::string(8, '\0'));
    EXPECT_EQ(bytes[32], '\x01');
    EXPECT_EQ(bytes[33], '\x05');
    expect_readable(d / "a.7z", src, d);
}

// At level 1 the dictionary is 1 MiB and a block 3 MiB, so 8 MiB of data
// crosses several block joins, some of them inside one file.
TEST_F(SevenzArchive, DataAcrossSeveralBlocks) {
    const std::string src = d / "src";
    fs::create_directories(src);
    testutil::write(src + "/eins.bin", mixed(5 * 1048576 + 12345, 10));
    testutil::write(src + "/zwei.bin", mixed(1048576, 11));
    testutil::write(src + "/drei.bin", mixed(2 * 1048576 - 7, 12));
    const auto items = items_below(src);
    const packer::Result r = write_archive(items, d / "a.7z", 1, 2);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_GE(r.threads, 1);
    EXPECT_LE(r.threads, 2);
    expect_readable(d / "a.7z", src, d);
    EXPECT_EQ(sh("7z l -slt " + q(d / "a.7z") + " | grep -q 'Method = LZMA2:20'"), 0)
        << "expected LZMA2 with a 1 MiB dictionary";
}

// The start header is patched into the first of several volumes.
TEST_F(SevenzArchive, SplitIntoVolumes) {
    const std::string src = d / "src";
    fs::create_directories(src);
    testutil::write(src + "/rauschen.bin", testutil::noise(300000, 7));
    testutil::write(src + "/text.txt", mixed(200000, 8));
    const std::vector<std::string> parts = write_split(src, d / "a.7z");
    EXPECT_GE(parts.size(), 5u);
    EXPECT_EQ(sh("7z t " + q(d / "a.7z.001")), 0);
    const std::string out = d / "out";
    ASSERT_EQ(sh("7z x -y -o" + q(out) + " " + q(d / "a.7z.001")), 0);
    EXPECT_EQ(differences(snapshot(src), snapshot(out)), std::vector<std::string>());
}

TEST_F(SevenzArchive, ThreadCountIsBounded) {
    const std::string src = d / "src";
    fs::create_directories(src);
    testutil::write(src + "/f", "x");
    const auto items = items_below(src);
    const packer::Result many = write_archive(items, d / "a.7z", 9, 32);
    ASSERT_TRUE(many.ok);
    EXPECT_GE(many.threads, 1);
    EXPECT_LE(many.threads, sysinfo::cores());
    const packer::Result none = write_archive(items, d / "b.7z", 9, 0);
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.threads, 1);
    EXPECT_EQ(sh("7z t " + q(d / "a.7z")), 0);
}

// A pipe among the inputs is stored empty and must not hang the writer; a
// collected file that is gone when its turn comes fails the archive with
// err.write and its name instead of becoming an empty entry.
TEST_F(SevenzArchive, PipesAreStoredEmptyVanishedFilesFail) {
    const std::string src = d / "src";
    fs::create_directories(src);
    testutil::write(src + "/da.txt", "vorhanden\n");
    ASSERT_EQ(::mkfifo((src + "/rohr").c_str(), 0644), 0);
    auto items = items_below(src);
    const packer::Result r = write_archive(items, d / "a.7z", 5, 1);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.entries, 2);
    EXPECT_EQ(sh("7z t " + q(d / "a.7z")), 0);
    const std::string out = d / "out";
    ASSERT_EQ(sh("7z x -y -o" + q(out) + " " + q(d / "a.7z")), 0);
    EXPECT_EQ(testutil::read(out + "/da.txt"), "vorhanden\n");
    EXPECT_EQ(testutil::read(out + "/rohr"), "");

    zipw::Item gone;
    gone.src = src + "/verschwunden.txt";
    gone.name = "Ordner/verschwunden.txt";
    gone.size = 10;
    gone.mode = 0100644;
    items.insert(items.begin(), gone);
    const packer::Result failed = write_archive(items, d / "b.7z", 5, 1);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, "err.read");
    EXPECT_EQ(failed.detail, "Ordner/verschwunden.txt: " + std::string(std::strerror(ENOENT)));
    EXPECT_FALSE(testutil::exists(d / "b.7z"));
}

// The start of a file that readers must see as x86-64 machine code: this
// test program itself, cut to `n` bytes (its ELF header stays intact).
std::string machine_code(std::size_t n) {
    const std::string self = testutil::read("/proc/self/exe");
    EXPECT_GE(self.size(), n);
    return self.substr(0, n);
}

// Where the header the start header points at begins, and its first byte.
unsigned header_kind(const std::string& archive) {
    const std::string start = testutil::read(archive).substr(0, 32);
    std::uint64_t offset = 0;
    for (int i = 7; i >= 0; --i) offset = offset << 8 | static_cast<unsigned char>(start[12 + i]);
    return static_cast<unsigned char>(testutil::read(archive).at(32 + offset));
}

// Layouts the writer chooses by itself: executables in a folder of their
// own behind the branch converter, entries sorted by extension (so the
// header lists them in another order than collected), a compressed header
// once it is large, and several blocks per folder, with branch operands cut
// at the block ends. Every reader must map each name to its own data (the
// contents all differ).
TEST_F(SevenzArchive, EveryLayoutReadsBackUnderTheRightNames) {
    struct Case {
        const char* what;
        int level;
        std::function<void(const std::string&)> fill;
        bool executable;
        bool compressed_header;
    };
    const Case kCases[] = {
        {"executables beside texts", 5,
         [](const std::string& src) {
             fs::create_directories(src + "/bin");
             fs::create_directories(src + "/doc/leer");
             testutil::write(src + "/bin/prog", machine_code(700000));
             fs::permissions(src + "/bin/prog", fs::perms::owner_all);
             testutil::write(src + "/bin/libteil.so.1", machine_code(90000) + mixed(5000, 40));
             testutil::write(src + "/doc/a.txt", mixed(30000, 41));
             testutil::write(src + "/doc/b.md", mixed(20000, 42));
             testutil::write(src + "/doc/C.TXT", mixed(10000, 43));
             testutil::write(src + "/z.txt", mixed(100, 44));
             testutil::write(src + "/ohne", mixed(70, 45));
             testutil::write(src + "/doc/leer.txt", "");
             fs::create_symlink("doc/a.txt", src + "/verweis.txt");
         },
         true, false},
        {"hundreds of names", 5,
         [](const std::string& src) {
             static const char* const kExt[] = {".txt", ".c", ".h", "", ".md"};
             for (unsigned i = 0; i < 7; ++i) fs::create_directories(src + "/ordner-" + std::to_string(i));
             for (unsigned i = 0; i < 400; ++i)
                 testutil::write(src + "/ordner-" + std::to_string(i % 7) + "/datei-" + std::to_string(i) + kExt[i % 5],
                                 mixed(40 + i, 100 + i));
         },
         false, true},
        {"executable and text over several blocks", 1,
         [](const std::string& src) {
             fs::create_directories(src);
             testutil::write(src + "/gross", machine_code(7 << 20));
             // Thick with E8/E9: most block cuts fall just before an operand.
             testutil::write(src + "/suppe", machine_code(64) + testutil::opcode_soup(5 << 20, 52));
             testutil::write(src + "/text.txt", mixed(7 << 20, 50));
             testutil::write(src + "/klein.txt", mixed(3000, 51));
         },
         true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        const std::string src = t / "src";
        c.fill(src);
        const auto items = items_below(src);
        const std::string archive = t / "a.7z";
        const packer::Result r = write_archive(items, archive, c.level, 2);
        ASSERT_TRUE(r.ok) << r.error << " " << r.detail;
        EXPECT_EQ(r.entries, static_cast<int>(items.size()));
        expect_readable(archive, src, t);

        EXPECT_EQ(sh("7z l -slt " + q(archive) + " | grep -q '^Method = BCJ'") == 0, c.executable);
        EXPECT_EQ(header_kind(archive), c.compressed_header ? 0x17u : 0x01u);

        // Our listing, also through the reader's path for archives with a
        // password (it looks at the header itself first).
        for (const char* password : {"", "Moehre"}) {
            const packer::Listing l = packer::list(archive, nullptr, 100000, password);
            ASSERT_TRUE(l.ok) << l.error << " " << l.detail;
            std::map<std::string, std::uint64_t> listed, want;
            for (const auto& e : l.entries) listed[e.name] = e.size;
            for (const auto& it : items) {
                std::string name = it.name + (it.kind == 1 ? "/" : "");
                want[name] = it.size;  // links and folders list as 0
            }
            EXPECT_EQ(listed, want) << "password '" << password << "'";
        }
        std::string message;
        std::uint64_t bytes = 0;
        int files = 0;
        for (const auto& it : items) {
            bytes += it.size;
            if (it.kind == 0) ++files;
        }
        EXPECT_TRUE(packer::verify(archive, "", bytes, files, &message, nullptr)) << message;
    }
}

// A split archive with the new layout: every volume but the last is full,
// 7z and our unpacker read the set from its first part, and the joined file
// is a plain archive that bsdtar reads.
TEST_F(SevenzArchive, SplitLayoutJoinsAndUnpacks) {
    const std::string src = d / "src";
    fs::create_directories(src + "/b");
    testutil::write(src + "/b/prog", machine_code(400000));
    testutil::write(src + "/rauschen.bin", testutil::noise(200000, 9));
    for (unsigned i = 0; i < 200; ++i)
        testutil::write(src + "/n" + std::to_string(i) + (i % 2 ? ".txt" : ".log"), mixed(500 + i, 200 + i));
    const std::vector<std::string> parts = write_split(src, d / "a.7z");
    ASSERT_GE(parts.size(), 4u);
    const auto want = snapshot(src);
    EXPECT_EQ(sh("7z t " + q(parts[0])), 0);
    const std::string by7z = d / "by7z";
    ASSERT_EQ(sh("7z x -y -o" + q(by7z) + " " + q(parts[0])), 0);
    EXPECT_EQ(differences(want, snapshot(by7z)), std::vector<std::string>());
    const packer::Result u = packer::unpack(parts[0], d / "ours", "", nullptr, nullptr);
    ASSERT_TRUE(u.ok) << u.error << " " << u.detail;
    EXPECT_EQ(differences(want, snapshot(d / "ours")), std::vector<std::string>());

    const packer::Result j = packer::join(parts, nullptr);
    ASSERT_TRUE(j.ok) << j.error << " " << j.detail;
    EXPECT_EQ(header_kind(j.path), 0x17u);
    const std::string bytar = d / "bytar";
    fs::create_directories(bytar);
    ASSERT_EQ(sh("bsdtar -x -C " + q(bytar) + " -f " + q(j.path)), 0);
    EXPECT_EQ(differences(want, snapshot(bytar)), std::vector<std::string>());
}

// A sink that refuses writes from a given byte on, or the final patch.
class FailingSink final : public Sink {
public:
    FailingSink(std::uint64_t fail_at, bool patch_ok) : fail_at_(fail_at), patch_ok_(patch_ok) {}
    bool write(const void*, std::size_t length) override {
        if (size_ + length > fail_at_) return false;
        size_ += length;
        return true;
    }
    std::uint64_t tell() const override { return size_; }
    bool patch(std::uint64_t, const void*, std::size_t) override { return patch_ok_; }
    bool commit(std::vector<std::string>*) override { return true; }
    void discard() override {}

private:
    std::uint64_t size_ = 0;
    std::uint64_t fail_at_;
    bool patch_ok_;
};

TEST(SevenzWrite, WriteFailuresGiveWriteError) {
    TempDir d;
    testutil::write(d / "f", mixed(1536 * 1024, 20));
    zipw::Item it;
    it.src = d / "f";
    it.name = "f";
    it.mode = 0100644;
    struct Case {
        std::uint64_t fail_at;
        bool patch_ok;
    };
    // Start header, packed data, header, final patch.
    const Case kCases[] = {{0, true}, {1000, true}, {UINT64_MAX, false}};
    for (const auto& c : kCases) {
        FailingSink sink(c.fail_at, c.patch_ok);
        const packer::Result r = ::sevenz::write({it}, sink, 1, 2, nullptr);
        EXPECT_FALSE(r.ok) << c.fail_at;
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.error, "err.write") << c.fail_at;
    }
    // Large enough to hold the data, too small for the header behind it.
    FailingSink probe(UINT64_MAX, true);
    ASSERT_TRUE(::sevenz::write({it}, probe, 1, 2, nullptr).ok);
    FailingSink tight(probe.tell() - 5, true);
    EXPECT_EQ(::sevenz::write({it}, tight, 1, 2, nullptr).error, "err.write");
}

// Sets the cancel flag once the first compressed block reaches the sink.
class CancellingSink final : public Sink {
public:
    explicit CancellingSink(packer::Progress& p) : progress_(p) {}
    bool write(const void*, std::size_t length) override {
        size_ += length;
        if (++writes_ == 2) progress_.cancel = true;
        return true;
    }
    std::uint64_t tell() const override { return size_; }
    bool patch(std::uint64_t, const void*, std::size_t) override {
        patched_ = true;
        return true;
    }
    bool commit(std::vector<std::string>*) override { return true; }
    void discard() override {}
    bool patched_ = false;

private:
    packer::Progress& progress_;
    std::uint64_t size_ = 0;
    int writes_ = 0;
};

TEST(SevenzWrite, CancelStopsWithoutHeader) {
    TempDir d;
    std::vector<zipw::Item> items;
    for (int i = 0; i < 6; ++i) {
        zipw::Item it;
        it.src = d / ("f" + std::to_string(i));
        it.name = "f" + std::to_string(i);
        it.mode = 0100644;
        testutil::write(it.src, mixed(2 * 1048576, 30u + i));
        items.push_back(it);
    }
    {
        packer::Progress p;
        p.cancel = true;
        CancellingSink sink(p);
        const packer::Result r = ::sevenz::write(items, sink, 1, 1, &p);
        EXPECT_TRUE(r.cancelled);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.empty());
        EXPECT_EQ(r.entries, 0);
        EXPECT_FALSE(sink.patched_);
    }
    {
        packer::Progress p;
        CancellingSink sink(p);
        const packer::Result r = ::sevenz::write(items, sink, 1, 1, &p);
        EXPECT_TRUE(r.cancelled);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.empty());
        EXPECT_FALSE(sink.patched_);
    }
}

}  // namespace
