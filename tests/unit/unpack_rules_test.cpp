// Which entries are extracted: drive names, refused entries counted and
// named, and duplicate names as `tar -r` makes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "packer/pack.h"
#include "packer/unpack.h"
#include "packer/extract/names.h"
#include "test_util.h"

namespace fs = std::filesystem;
using testutil::exists;
using testutil::q;
using testutil::snapshot;
using testutil::TempDir;

namespace {

constexpr auto sh = testutil::sh_checked;

}  // namespace

TEST(UnpackRules, OnlyARealDrivePrefixIsRefused) {
    const std::pair<const char*, bool> cases[] = {
        {"C:", true},          {"c:/x", true},  {"Z:\\x", true},      {"a:b", false},
        {"1:1 notes.txt", false}, {"ab:", false}, {":x", false},        {"a", false},
        {"\xc3\xa4:/x", false},
    };
    for (const auto& [name, drive] : cases) EXPECT_EQ(packer::extract::drive_prefix(name), drive) << name;

    std::string rel, why;
    EXPECT_TRUE(packer::extract::relative_name("./a//b/./c/", &rel, &why));
    EXPECT_EQ(rel, "a/b/c");
    EXPECT_TRUE(packer::extract::relative_name("./", &rel, &why));
    EXPECT_EQ(rel, "");
    const std::string bad_names[] = {"/etc/x", "\\x", "C:\\x", "a/../b", "..", std::string(256, 'n')};
    for (const auto& bad : bad_names)
        EXPECT_FALSE(packer::extract::relative_name(bad, &rel, &why)) << bad;
}

// Names with a colon are ordinary Linux names: our own ZIP must give them back.
TEST(UnpackRules, OwnZipOfColonNamesUnpacks) {
    TempDir d;
    fs::create_directories(d / "src/x:");
    testutil::write(d / "src/a:b", "ab");
    testutil::write(d / "src/1:1 notes.txt", "notes");
    testutil::write(d / "src/x:/C:", "deep");
    packer::PackOptions o;
    ASSERT_TRUE(packer::pack({d / "src"}, d / "c.zip", o, nullptr).ok);
    const auto r = packer::unpack(d / "c.zip", d / "out", "", nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.error << " " << r.detail;
    EXPECT_EQ(r.skipped, 0);
    EXPECT_EQ(snapshot(d / "out/src"), snapshot(d / "src"));
}

// Names in another encoding than UTF-8 keep their bytes instead of
// vanishing.
TEST(UnpackRules, NamesInOtherEncodingsKeepTheirBytes) {
    TempDir d;
    const std::string script = R"PY(
import io, sys, tarfile
with tarfile.open(sys.argv[1], "w", format=tarfile.GNU_FORMAT, encoding="latin-1") as t:
    for name, data in (("gr\xfcn.txt", b"g"), ("ordner\xe4/a.txt", b"a")):
        i = tarfile.TarInfo(name)
        i.size = len(data)
        t.addfile(i, io.BytesIO(data))
    i = tarfile.TarInfo("verkn\xfcpft")
    i.type = tarfile.LNKTYPE
    i.linkname = "gr\xfcn.txt"
    t.addfile(i)
)PY";
    testutil::write(d / "mk.py", script);
    ASSERT_EQ(sh("python3 " + q(d / "mk.py") + " " + q(d / "l.tar")), 0);
    const auto r = packer::unpack(d / "l.tar", d / "out", "", nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.error << " " << r.detail;
    EXPECT_EQ(r.skipped, 0) << r.detail;
    const std::map<std::string, std::string> want = {{"gr\xfcn.txt", "g"},
                                                     {"ordner\xe4", "<dir>"},
                                                     {"ordner\xe4/a.txt", "a"},
                                                     {"verkn\xfcpft", "g"}};
    EXPECT_EQ(snapshot(d / "out"), want);
}

// Every refused entry is counted, the first five are named, and the rest of
// the archive is still extracted.
TEST(UnpackRules, RefusedEntriesAreCountedNamedAndTheRestExtracted) {
    TempDir d;
    fs::create_directories(d / "outside");
    testutil::write(d / "outside/victim.txt", "original");
    const std::string script = std::string(testutil::kPyTarAdd) + R"PY(
base = sys.argv[1]
with tarfile.open(os.path.join(base, "r.tar"), "w", format=tarfile.PAX_FORMAT) as t:
    add(t, "first.txt", b"1")
    add(t, "/abs.txt", b"x")
    add(t, "../up.txt", b"x")
    add(t, "null", type=tarfile.CHRTYPE, devmajor=1, devminor=3)
    add(t, "n" * 300, b"x")
    add(t, "hard-out", type=tarfile.LNKTYPE, linkname="../outside/victim.txt")
    add(t, "link", type=tarfile.SYMTYPE, linkname=os.path.join(base, "outside"))
    add(t, "hard-on-link", type=tarfile.LNKTYPE, linkname="link")
    add(t, "link/through.txt", b"x")
    add(t, "hard-missing", type=tarfile.LNKTYPE, linkname="nowhere")
    add(t, "dir/last.txt", b"2")
    add(t, "hard-ok", type=tarfile.LNKTYPE, linkname="first.txt")
    add(t, "f", b"file")
    add(t, "f/x", type=tarfile.LNKTYPE, linkname="f")
)PY";
    testutil::write(d / "mk.py", script);
    ASSERT_EQ(sh("python3 " + q(d / "mk.py") + " " + q(d.path())), 0);
    const auto r = packer::unpack(d / "r.tar", d / "out", "", nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.error << " " << r.detail;
    EXPECT_EQ(r.skipped, 10);
    EXPECT_EQ(r.skipped_names,
              (std::vector<std::string>{"/abs.txt", "../up.txt", "null", std::string(300, 'n'), "hard-out"}));
    EXPECT_EQ(r.entries, 4);
    const std::map<std::string, std::string> want = {
        {"first.txt", "1"}, {"dir", "<dir>"}, {"dir/last.txt", "2"}, {"hard-ok", "1"},
        {"link", "<link:" + d / "outside" + ">"}};
    EXPECT_EQ(snapshot(d / "out"), want);
    EXPECT_EQ(snapshot(d / "outside"), (std::map<std::string, std::string>{{"victim.txt", "original"}}));
}

// An archive appended to with `tar -r` holds names twice: the later entry
// wins, and what cannot win (a folder is never replaced by a file) or is
// lost (a file replaced by a folder) is counted and named.
TEST(UnpackRules, LaterDuplicateWinsAsWithTar) {
    TempDir d;
    const std::string s = q(d / "s");
    ASSERT_EQ(sh("mkdir " + s + " && cd " + s + " && echo v1 > a.txt && echo file > x && mkdir y && echo in > y/in.txt"
                 " && ln -s a.txt l && tar -cf ../dup.tar a.txt x y l && echo v2 > a.txt && rm x && mkdir x && "
                 "echo inner > x/inner.txt && rm -r y && echo file > y && rm l && echo plain > l && "
                 "tar -rf ../dup.tar a.txt x y l"),
              0);
    const auto r = packer::unpack(d / "dup.tar", d / "out", "", nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.error << " " << r.detail;
    const std::map<std::string, std::string> want = {
        {"a.txt", "v2\n"},   {"x", "<dir>"},      {"x/inner.txt", "inner\n"},
        {"y", "<dir>"},      {"y/in.txt", "in\n"}, {"l", "plain\n"}};
    EXPECT_EQ(snapshot(d / "out"), want);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(r.skipped_names, (std::vector<std::string>{"x", "y"}));
}

// Entries of one folder reuse the walk of the entry before; a folder that
// the archive tries to turn into a link, and a link beside the walked
// folder, still stop everything written through them.
TEST(UnpackRules, FolderWalkedBeforeStaysChecked) {
    TempDir d;
    fs::create_directories(d / "outside");
    const std::string script = std::string(testutil::kPyTarAdd) + R"PY(
base = sys.argv[1]
out = os.path.join(base, "outside")
with tarfile.open(os.path.join(base, "w.tar"), "w", format=tarfile.PAX_FORMAT) as t:
    add(t, "d/a.txt", b"a")
    add(t, "d/b.txt", b"b")
    add(t, "d", type=tarfile.SYMTYPE, linkname=out)
    add(t, "d/c.txt", b"c")
    add(t, "p/q/1.txt", b"1")
    add(t, "p/link", type=tarfile.SYMTYPE, linkname=out)
    add(t, "p/link/2.txt", b"2")
    add(t, "p/q/3.txt", b"3")
)PY";
    testutil::write(d / "mk.py", script);
    ASSERT_EQ(sh("python3 " + q(d / "mk.py") + " " + q(d.path())), 0);
    const auto r = packer::unpack(d / "w.tar", d / "out", "", nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.error << " " << r.detail;
    EXPECT_EQ(r.skipped_names, (std::vector<std::string>{"d", "p/link/2.txt"}));
    const std::map<std::string, std::string> want = {
        {"d", "<dir>"}, {"d/a.txt", "a"}, {"d/b.txt", "b"}, {"d/c.txt", "c"}, {"p", "<dir>"}, {"p/q", "<dir>"},
        {"p/q/1.txt", "1"}, {"p/q/3.txt", "3"}, {"p/link", "<link:" + d / "outside" + ">"}};
    EXPECT_EQ(snapshot(d / "out"), want);
    EXPECT_TRUE(fs::is_empty(d / "outside"));
}
