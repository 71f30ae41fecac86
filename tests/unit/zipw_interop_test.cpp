// Archives from the ZIP writer read by other tools: unzip, 7-Zip, bsdtar,
// Python's zipfile, and our own unpacker.
#include <sys/stat.h>

#include "packer/unpack.h"
#include "zipw_fixture.h"

using namespace zipwtest;
using testutil::TempDir;

namespace {

// The password for every encrypted archive in this file, handed to the tools through q so the
// shell sees it as one argument.
const char* const kPassword = "Moehre123!";

// Python's zipfile: names, sizes, CRCs, modes, and links as links.
const char* const kPythonCheck = R"(
import os, stat, sys, zipfile, zlib
archive, root = sys.argv[1], sys.argv[2]
expected = set()
for folder, dirs, files in os.walk(os.path.join(root, 'Quelle')):
    rel = os.path.relpath(folder, root)
    expected.add(rel + '/')
    for name in dirs:
        if os.path.islink(os.path.join(folder, name)):
            expected.add(os.path.join(rel, name))
    for name in files:
        expected.add(os.path.join(rel, name))
z = zipfile.ZipFile(archive)
bad = z.testzip()
assert bad is None, 'bad CRC: ' + bad
seen = set()
for info in z.infolist():
    seen.add(info.filename)
    path = os.path.join(root, info.filename.rstrip('/'))
    st = os.lstat(path)
    mode = info.external_attr >> 16
    assert mode == st.st_mode, (info.filename, oct(mode), oct(st.st_mode))
    if stat.S_ISLNK(st.st_mode):
        assert z.read(info) == os.readlink(path).encode(), info.filename
    elif stat.S_ISDIR(st.st_mode):
        assert info.is_dir() and info.file_size == 0, info.filename
    else:
        data = open(path, 'rb').read()
        assert info.file_size == len(data), info.filename
        assert info.CRC == zlib.crc32(data), info.filename
assert seen == expected, (sorted(seen ^ expected))
)";

// One tree per test: the source is built, collected and snapshotted once, and check.py is written
// into the temp folder beside Quelle, outside the walked tree, so the script's os.walk never sees
// it.
struct Fixture {
    TempDir dir;
    std::string top;
    std::vector<zipw::Item> items;
    std::map<std::string, std::string> source;

    Fixture() {
        top = make_tree(dir.path());
        items = items_of(top);
        // The snapshot covers only Quelle, so the extraction folders created later in dir do not
        // change it.
        source = snapshot(top);
        testutil::write(dir / "check.py", kPythonCheck);
    }

    // Extracted tree equals the source, byte for byte, links as links.
    void expect_same(const std::string& out, const std::string& tool) const {
        // An ASSERT in a void member returns from this function only; the calling test goes on.
        ASSERT_TRUE(fs::exists(out + "/Quelle")) << tool;
        const auto got = snapshot(out + "/Quelle");
        EXPECT_TRUE(got == source) << tool << " differs in: " << ::testing::PrintToString(differences(got, source));
    }

    // Both checks need metadata: the executable bits, and a time before 1980 that the DOS fields
    // cannot hold, so a tool passes only if it reads the extended timestamp.
    void expect_modes(const std::string& out, const std::string& tool) const {
        struct stat st {};
        ASSERT_EQ(::stat((out + "/Quelle/modus.sh").c_str(), &st), 0) << tool;
        EXPECT_EQ(st.st_mode & 0777, 0755u) << tool;
        ASSERT_EQ(::stat((out + "/Quelle/alt.txt").c_str(), &st), 0) << tool;
        EXPECT_EQ(st.st_mtime, kOldTime) << tool;
    }

    std::string python_check(const std::string& zip) const {
        // The script receives the archive and the temp folder as root and joins entry names onto
        // root, which works because every entry name starts with "Quelle/".
        return "python3 " + q(dir / "check.py") + " " + q(zip) + " " + q(dir.path());
    }

    void own_unpacker(const std::string& zip, const std::string& out, const std::string& password) const {
        // A failed unpack stops before the comparisons, which would only repeat the failure.
        const packer::Result r = packer::unpack(zip, out, password, nullptr, nullptr);
        ASSERT_TRUE(r.ok) << r.error << " " << r.detail;
        expect_same(out, "packer::unpack");
        expect_modes(out, "packer::unpack");
    }
};

}  // namespace

TEST(ZipInterop, PlainArchiveReadsEverywhere) {
    Fixture f;
    const std::string zip = f.dir / "plain.zip";
    ASSERT_TRUE(write_zip(f.items, zip, 6, "", 3).ok);

    // Each tool first tests the archive and then extracts it; only unzip and the own unpacker are
    // checked for modes and times.
    EXPECT_EQ(sh("unzip -t -q " + q(zip)), 0);
    ASSERT_EQ(sh("unzip -q " + q(zip) + " -d " + q(f.dir / "out_unzip")), 0);
    f.expect_same(f.dir / "out_unzip", "unzip");
    f.expect_modes(f.dir / "out_unzip", "unzip");

    EXPECT_EQ(sh("7z t " + q(zip)), 0);
    ASSERT_EQ(sh("7z x -y -o" + q(f.dir / "out_7z") + " " + q(zip)), 0);
    f.expect_same(f.dir / "out_7z", "7z");

    // bsdtar's -C needs an existing folder, while unzip -d and 7z -o create theirs.
    fs::create_directories(f.dir / "out_bsdtar");
    ASSERT_EQ(sh("bsdtar -xf " + q(zip) + " -C " + q(f.dir / "out_bsdtar")), 0);
    f.expect_same(f.dir / "out_bsdtar", "bsdtar");

    // std::system reports the script's exit status, which is 0 only if every assert in it held.
    EXPECT_EQ(std::system(f.python_check(zip).c_str()), 0);
    f.own_unpacker(zip, f.dir / "out_own", "");
}

TEST(ZipInterop, AesArchiveOpensWithThePasswordOnly) {
    Fixture f;
    const std::string zip = f.dir / "aes.zip";
    // Level 9 here, against 6 in the plain test.
    ASSERT_TRUE(write_zip(f.items, zip, 9, kPassword, 3).ok);

    EXPECT_EQ(sh("7z t -p" + q(kPassword) + " " + q(zip)), 0);
    // A wrong password must make 7-Zip's test fail, which shows that the data is really encrypted
    // and checked.
    EXPECT_NE(sh("7z t -pfalsch " + q(zip)), 0);
    ASSERT_EQ(sh("7z x -y -p" + q(kPassword) + " -o" + q(f.dir / "out_7z") + " " + q(zip)), 0);
    f.expect_same(f.dir / "out_7z", "7z");

    // Links stay unencrypted, so our unpacker reads them back as links.
    f.own_unpacker(zip, f.dir / "out_own", kPassword);
    // Both a wrong and an empty password must fail, with different error codes, and leave neither
    // the output folder nor its ".part" folder behind.
    for (const std::string wrong : {"falsch", ""}) {
        const std::string out = f.dir / "out_bad";
        const packer::Result r = packer::unpack(zip, out, wrong, nullptr, nullptr);
        EXPECT_FALSE(r.ok) << wrong;
        EXPECT_EQ(r.error, wrong.empty() ? "err.password" : "err.password_wrong") << wrong;
        EXPECT_FALSE(testutil::exists(out));
        EXPECT_FALSE(testutil::exists(out + ".part"));
    }
}

TEST(ZipInterop, StoredArchiveReadsEverywhere) {
    Fixture f;
    const std::string zip = f.dir / "stored.zip";
    // Level 0 stores every entry, here with two workers.
    ASSERT_TRUE(write_zip(f.items, zip, 0, "", 2).ok);
    EXPECT_EQ(sh("unzip -t -q " + q(zip)), 0);
    EXPECT_EQ(sh("7z t " + q(zip)), 0);
    EXPECT_EQ(std::system(f.python_check(zip).c_str()), 0);
    f.own_unpacker(zip, f.dir / "out_own", "");
}

// ZIP64 sizes, offsets and end records (limits lowered for the test) are
// understood by every reader.
TEST(ZipInterop, Zip64ArchiveReadsEverywhere) {
    Fixture f;
    packer::zip::Limits limits;
    // zip64_entry 3000 gives ZIP64 sizes to the files above 3000 bytes, field_max 200000 treats
    // offsets and sizes past it as too large for 32 bits, and count_max 5 is far below the 55
    // entries of the tree.
    limits.zip64_entry = 3000;
    limits.field_max = 200000;
    limits.count_max = 5;
    // Both a deflated and a stored archive go through every tool.
    for (const int level : {6, 0}) {
        SCOPED_TRACE(level);
        const std::string zip = f.dir / ("z64_" + std::to_string(level) + ".zip");
        ASSERT_TRUE(write_zip(f.items, zip, level, "", 3, &limits).ok);
        // Without ZIP64 end records the limits did not take effect, and the tool checks below
        // would prove nothing about ZIP64.
        ASSERT_TRUE(parse(testutil::read(zip)).zip64_end);

        EXPECT_EQ(sh("unzip -t -q " + q(zip)), 0);
        const std::string out_unzip = f.dir / ("z64_unzip" + std::to_string(level));
        ASSERT_EQ(sh("unzip -q " + q(zip) + " -d " + q(out_unzip)), 0);
        f.expect_same(out_unzip, "unzip");
        EXPECT_EQ(sh("7z t " + q(zip)), 0);
        const std::string out_bsdtar = f.dir / ("z64_bsdtar" + std::to_string(level));
        fs::create_directories(out_bsdtar);
        ASSERT_EQ(sh("bsdtar -xf " + q(zip) + " -C " + q(out_bsdtar)), 0);
        f.expect_same(out_bsdtar, "bsdtar");
        EXPECT_EQ(std::system(f.python_check(zip).c_str()), 0);
        f.own_unpacker(zip, f.dir / ("z64_own" + std::to_string(level)), "");
    }

    // The encrypted ZIP64 archive is checked only with 7-Zip and the own unpacker.
    const std::string zip = f.dir / "z64_aes.zip";
    ASSERT_TRUE(write_zip(f.items, zip, 6, kPassword, 3, &limits).ok);
    EXPECT_EQ(sh("7z t -p" + q(kPassword) + " " + q(zip)), 0);
    f.own_unpacker(zip, f.dir / "z64_aes_own", kPassword);
}

// Entries whose input shrank or is no regular file are still valid entries.
TEST(ZipInterop, ChangedInputsGiveAValidArchive) {
    TempDir d;
    testutil::write(d / "geschrumpft.txt", "nur noch wenig");
    ASSERT_EQ(::mkfifo((d / "rohr").c_str(), 0644), 0);
    std::vector<zipw::Item> items;
    // Collected one by one, so the items carry bare names, and collect's lstat gives the fifo kind
    // 0 and size 0.
    collect(d / "geschrumpft.txt", "geschrumpft.txt", items);
    collect(d / "rohr", "rohr", items);
    // The first item claims 5000 bytes while the file holds 14, as if it had shrunk after
    // collection.
    items[0].size = 5000;
    const std::string zip = d / "c.zip";
    ASSERT_TRUE(write_zip(items, zip, 6, "", 2).ok);
    EXPECT_EQ(sh("unzip -t -q " + q(zip)), 0);
    EXPECT_EQ(sh("7z t " + q(zip)), 0);
    const std::string aes = d / "c_aes.zip";
    // The same items once more with a password, which only 7-Zip is asked to check.
    ASSERT_TRUE(write_zip(items, aes, 6, kPassword, 2).ok);
    EXPECT_EQ(sh("7z t -p" + q(kPassword) + " " + q(aes)), 0);
}
