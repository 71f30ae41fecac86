/*
 * Runs unpack, unpack_smart, join, list and verify end to end on real archives made in a fresh
 * TempDir by shell tools (tar, zip, 7z, split) or small python scripts. Extracted trees are
 * compared as testutil::snapshot maps, so contents, folders and links count, not just success.
 * Each test builds its own inputs and shares no state with the others. Failures are judged by the
 * Result fields: ok, an error key such as err.damaged, skipped counts and the chosen path, plus
 * the absence of both the target and its ".part" folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "packer/listing.h"
#include "packer/unpack.h"
#include "test_util.h"

namespace fs = std::filesystem;
using testutil::differences;
using testutil::exists;
using testutil::q;
using testutil::snapshot;
using testutil::TempDir;

namespace {

constexpr auto sh = testutil::sh_checked;


// A small tree with the awkward cases: empty folder, hidden file, link,
// non-ASCII names, an empty file, and a file bigger than one read block.
std::string make_tree(const TempDir& d) {
    const std::string src = d / "src";
    testutil::awkward_files(src + "/Ordner");
    fs::create_directories(src + "/Ordner/tief/er");
    std::string big(1500000, '\0');
    // The multiplier and shift give varied yet repeatable bytes, e.g. i = 32 gives 253408 >> 5 =
    // 7919, stored as its low byte.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
    testutil::write(src + "/Ordner/tief/er/gross.bin", big);
    return src;
}


}  // namespace

// Archives written by independent tools extract to the same tree.
TEST(Unpack, ReadsWhatOtherToolsWrite) {
    TempDir d;
    const std::string src = make_tree(d);
    // Taken before any archive exists; archives are written to d, not into src, so this reference
    // stays valid for every case.
    const auto want = snapshot(src);
    struct Case {
        const char* file;
        const char* command;  // run inside src
        const char* password;
    };
    const Case cases[] = {
        {"t.tar", "tar -cf %o Ordner", ""},
        {"t.tar.gz", "tar -czf %o Ordner", ""},
        {"t.tar.bz2", "tar -cjf %o Ordner", ""},
        {"t.tar.xz", "tar -cJf %o Ordner", ""},
        {"t.tar.zst", "tar --zstd -cf %o Ordner", ""},
        {"t.tar.lz4", "tar -cf - Ordner | lz4 -q > %o", ""},
        {"t.tar.lzma", "tar -cf - Ordner | lzma > %o", ""},
        {"t.zip", "zip -qry %o Ordner", ""},
        {"t.7z", "7z a -bd -snl %o Ordner > /dev/null", ""},
        {"aes.zip", "7z a -bd -tzip -mem=AES256 -pgeheim123 %o Ordner '-x!Ordner/verweis' > /dev/null", "geheim123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string archive = d / c.file;
        std::string cmd = c.command;
        // Every command holds exactly one %o; without one, find would return npos and replace
        // would throw out_of_range.
        cmd.replace(cmd.find("%o"), 2, q(archive));
        ASSERT_EQ(sh("cd " + q(src) + " && " + cmd), 0);
        const std::string target = d / (std::string("out-") + c.file);
        const auto r = packer::unpack(archive, target, c.password, nullptr, nullptr);
        ASSERT_TRUE(r.ok) << r.error << " " << r.detail;
        auto got = snapshot(target);
        // Matches t.7z and aes.zip; the link is dropped from both sides, since aes.zip excludes it
        // explicitly.
        if (std::string(c.file).find("7z") != std::string::npos || std::string(c.file) == "aes.zip") {
            // 7-Zip stores links only on request and no empty-folder times; compare content only
            got.erase("Ordner/verweis");
            auto w = want;
            w.erase("Ordner/verweis");
            EXPECT_EQ(differences(got, w), std::vector<std::string>{});
        } else {
            EXPECT_EQ(differences(got, want), std::vector<std::string>{});
        }
        // A successful run must leave no temporary ".part" folder beside the target.
        EXPECT_FALSE(exists(target + ".part"));
        EXPECT_EQ(r.skipped, 0);
    }
}

TEST(Unpack, SplitSetFromAnyMember) {
    TempDir d;
    const std::string src = make_tree(d);
    // split writes s.tar.gz.001, .002 and so on in 300000-byte members, three digits starting at
    // 1.
    ASSERT_EQ(sh("cd " + q(src) + " && tar -czf " + q(d / "s.tar.gz") + " Ordner && split -b 300000 -d -a 3 "
                 "--numeric-suffixes=1 " + q(d / "s.tar.gz") + " " + q(d / "s.tar.gz.")),
              0);
    // After the rename, only the split members carry the s.tar.gz name. Starting from .003 then
    // proves that the whole set is found from any member, and the single top folder is lifted next
    // to the archive.
    fs::rename(d / "s.tar.gz", d / "whole.tar.gz");
    const auto r = packer::unpack_smart(d / "s.tar.gz.003", "", "", nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.detail;
    EXPECT_EQ(r.path, d / "Ordner");
    EXPECT_EQ(snapshot(r.path), snapshot(src + "/Ordner"));
}

// Hostile archives, built here with python's tarfile and zipfile.
TEST(Unpack, HostileEntriesNeverWriteOutside) {
    TempDir d;
    fs::create_directories(d / "outside");
    testutil::write(d / "outside/victim.txt", "original");
    // Later entries try to reuse earlier links: a folder entry over a symlink, a file over a
    // symlink to victim.txt, and hard links leaving the target or pointing at a link. The script
    // also adds a device node and a set-uid script.
    const std::string script = std::string(testutil::kPyTarAdd) + R"PY(
base, outside = sys.argv[1], sys.argv[2]
with tarfile.open(os.path.join(base, "evil.tar"), "w", format=tarfile.PAX_FORMAT) as t:
    add(t, "before.txt", b"written before any link")
    add(t, "../escape.txt", b"x")
    add(t, os.path.join(outside, "abs.txt"), b"x")
    add(t, "D:/evil.txt", b"x")
    add(t, "c:\\evil.txt", b"x")
    add(t, "D:evil.txt", b"an ordinary name")
    add(t, "a/../../dotdot.txt", b"x")
    add(t, "dirlink", type=tarfile.SYMTYPE, linkname=outside)
    add(t, "dirlink/through-dir.txt", b"x")
    add(t, "dirlink2", type=tarfile.SYMTYPE, linkname=outside)
    add(t, "dirlink2", type=tarfile.DIRTYPE, mode=0o777)
    add(t, "filelink", type=tarfile.SYMTYPE, linkname=os.path.join(outside, "victim.txt"))
    add(t, "filelink", b"overwritten")
    add(t, "hard-out", type=tarfile.LNKTYPE, linkname="../outside/victim.txt")
    add(t, "hard-abs", type=tarfile.LNKTYPE, linkname=os.path.join(outside, "victim.txt"))
    add(t, "hard-to-link", type=tarfile.LNKTYPE, linkname="filelink")
    add(t, "dev", type=tarfile.CHRTYPE, devmajor=1, devminor=3)
    add(t, "suid.sh", b"#!/bin/sh\n", mode=0o4755)
    add(t, "good.txt", b"fine")
with zipfile.ZipFile(os.path.join(base, "evil.zip"), "w") as z:
    z.writestr("../zip-escape.txt", "x")
    z.writestr("/zip-abs.txt", "x")
    z.writestr("ok/inside.txt", "fine")
)PY";
    testutil::write(d / "mk.py", script);
    ASSERT_EQ(sh("python3 " + q(d / "mk.py") + " " + q(d.path()) + " " + q(d / "outside")), 0);

    const auto r = packer::unpack(d / "evil.tar", d / "target", "", nullptr, nullptr);
    EXPECT_TRUE(r.ok) << r.error << " " << r.detail;
    EXPECT_EQ(testutil::read(d / "outside/victim.txt"), "original");
    // Together with the next check: outside still holds exactly victim.txt and nothing was added.
    EXPECT_EQ(fs::directory_iterator(d / "outside")->path().filename(), "victim.txt");
    EXPECT_EQ(std::distance(fs::directory_iterator(d / "outside"), fs::directory_iterator()), 1);
    EXPECT_FALSE(exists(d / "escape.txt"));
    EXPECT_FALSE(exists(d / "dotdot.txt"));
    EXPECT_TRUE(exists(d / "target/good.txt"));
    EXPECT_TRUE(exists(d / "target/before.txt"));
    // dirlink2's 0777 folder entry must not reach through the link and chmod outside.
    EXPECT_EQ(fs::status(d / "outside").permissions() & fs::perms::others_write, fs::perms::none)
        << "a folder entry over a link must not change the folder it points to";
    EXPECT_FALSE(exists(d / "target/dev"));
    // The links themselves are content and may point anywhere.
    EXPECT_TRUE(fs::is_symlink(d / "target/dirlink"));
    struct stat st {};
    ASSERT_EQ(::stat((d / "target/suid.sh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "set-id bits are never restored";
    // At least eight entries are skipped, yet skipped_names holds only these five path-shaped
    // refusals. The other skips count without being named.
    EXPECT_GE(r.skipped, 8);
    EXPECT_EQ(r.skipped_names, (std::vector<std::string>{"../escape.txt", d / "outside/abs.txt", "D:/evil.txt",
                                                         "c:\\evil.txt", "a/../../dotdot.txt"}));
    // Without a slash after the colon, "D:evil.txt" is an ordinary POSIX name and is kept.
    EXPECT_EQ(testutil::read(d / "target/D:evil.txt"), "an ordinary name");

    const auto z = packer::unpack(d / "evil.zip", d / "ztarget", "", nullptr, nullptr);
    EXPECT_TRUE(z.ok) << z.detail;
    // Both the "../" name and the absolute name are refused; only ok/inside.txt lands.
    EXPECT_EQ(z.skipped, 2);
    EXPECT_FALSE(exists(d / "zip-escape.txt"));
    EXPECT_FALSE(exists("/zip-abs.txt"));
    EXPECT_EQ(testutil::read(d / "ztarget/ok/inside.txt"), "fine");
}

TEST(Unpack, FailuresLeaveNoTargetAndNoPartFolder) {
    TempDir d;
    const std::string src = make_tree(d);
    ASSERT_EQ(sh("cd " + q(src) + " && tar -czf " + q(d / "good.tar.gz") + " Ordner && cd " + q(d.path()) +
                 " && mkdir r && head -c 300000 /dev/urandom > r/noise && tar -czf r.tar.gz r && "
                 "head -c 150000 r.tar.gz > cut.tar.gz && head -c 5000 /dev/urandom > random.zip && : > empty.zip && "
                 "cd " + q(src) + " && 7z a -bd -tzip -mem=AES256 -pgeheim " + q(d / "enc.zip") +
                 " Ordner '-x!Ordner/verweis' > /dev/null"),
              0);
    fs::create_directories(d / "busy");
    testutil::write(d / "busy/keep.txt", "mine");
    struct Case {
        std::string archive, target, password, error;
    };
    // random.zip (5000 random bytes) and empty.zip are both unrecognised. A missing password and a
    // wrong one give distinct keys, and busy already has content.
    const Case cases[] = {
        {d / "cut.tar.gz", d / "t1", "", "err.damaged"},
        {d / "random.zip", d / "t2", "", "err.unsupported"},
        {d / "empty.zip", d / "t3", "", "err.unsupported"},
        {d / "missing.zip", d / "t4", "", "err.open"},
        {d / "enc.zip", d / "t5", "", "err.password"},
        {d / "enc.zip", d / "t6", "falsch", "err.password_wrong"},
        {d / "good.tar.gz", d / "busy", "", "err.write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive + " -> " + c.target);
        const auto r = packer::unpack(c.archive, c.target, c.password, nullptr, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error) << r.detail;
        EXPECT_FALSE(exists(c.target + ".part"));
        // busy existed beforehand, so only its unchanged content is checked below.
        if (c.target != d / "busy") {
            EXPECT_FALSE(exists(c.target));
        }
    }
    EXPECT_EQ(testutil::read(d / "busy/keep.txt"), "mine");
    EXPECT_EQ(std::distance(fs::directory_iterator(d / "busy"), fs::directory_iterator()), 1);

    // An existing empty folder is simply filled.
    fs::create_directories(d / "empty-target");
    EXPECT_TRUE(packer::unpack(d / "good.tar.gz", d / "empty-target", "", nullptr, nullptr).ok);

    // A folder already named like our temporary one (left by a crash, or
    // someone else's) is never touched and does not block: another name is
    // taken.
    fs::create_directories(d / "t7.part");
    testutil::write(d / "t7.part/user.txt", "mine");
    const auto r = packer::unpack(d / "good.tar.gz", d / "t7", "", nullptr, nullptr);
    EXPECT_TRUE(r.ok) << r.error << " " << r.detail;
    EXPECT_EQ(snapshot(d / "t7"), snapshot(d / "empty-target"));
    EXPECT_EQ(snapshot(d / "t7.part"), (std::map<std::string, std::string>{{"user.txt", "mine"}}));
    EXPECT_FALSE(exists(d / "t7.1.part"));
}

TEST(Unpack, CancelRemovesEverything) {
    TempDir d;
    const std::string src = make_tree(d);
    ASSERT_EQ(sh("cd " + q(src) + " && tar -cf " + q(d / "a.tar") + " Ordner"), 0);
    packer::Progress p;
    // The flag is set before the call, so unpack stops at its first check of it; a cancelled
    // result carries no error key.
    p.cancel = true;
    const auto r = packer::unpack(d / "a.tar", d / "t", "", &p, nullptr);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.error.empty());
    EXPECT_FALSE(exists(d / "t"));
    EXPECT_FALSE(exists(d / "t.part"));
}

TEST(Unpack, SelectionTakesNamesAndWholeFolders) {
    TempDir d;
    fs::create_directories(d / "s/docs");
    fs::create_directories(d / "s/docsx");
    testutil::write(d / "s/docs/a.txt", "a");
    testutil::write(d / "s/docsx/b.txt", "b");
    testutil::write(d / "s/readme.txt", "r");
    testutil::write(d / "s/readme.txt.bak", "r");
    // A tar is read as it is written; a ZIP is read ahead of the writes.
    ASSERT_EQ(sh("cd " + q(d / "s") + " && tar -cf ../sel.tar docs docsx readme.txt readme.txt.bak"
                 " && zip -qr ../sel.zip docs docsx readme.txt readme.txt.bak"),
              0);
    // "./docs/" must be normalised to docs. docsx and readme.txt.bak must not match: selection
    // compares whole path components, not string prefixes.
    const std::vector<std::string> sel = {"./docs/", "readme.txt"};
    for (const char* file : {"sel.tar", "sel.zip"}) {
        SCOPED_TRACE(file);
        // The / binds before the +, so the target is e.g. ".../outsel.tar", one per archive.
        const auto r = packer::unpack(d / file, d / "out" + file, "", nullptr, &sel);
        ASSERT_TRUE(r.ok) << r.detail;
        std::map<std::string, std::string> want = {{"docs", "<dir>"}, {"docs/a.txt", "a"}, {"readme.txt", "r"}};
        EXPECT_EQ(snapshot(d / "out" + file), want);
    }
}

// Read ahead of the writes, a ZIP bigger than what is held in flight still
// lands whole, and damage in its last entry still fails the whole run.
TEST(Unpack, ReadAheadKeepsOrderAndReportsLateDamage) {
    TempDir d;
    // The seed is fixed, so big.zip is reproducible. There are 40 entries of 1000000 bytes each,
    // 600000 random plus 400000 'x'. The local header is 30 bytes before the name, so with no
    // extra field the flipped byte lands halfway into 39.bin's compressed data.
    const std::string script = R"PY(
import os, sys, zipfile, random
base = sys.argv[1]
rnd = random.Random(7)
with zipfile.ZipFile(os.path.join(base, "big.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(40):
        z.writestr("teil/%02d.bin" % i, rnd.randbytes(600000) + b"x" * 400000)
data = bytearray(open(os.path.join(base, "big.zip"), "rb").read())
info = zipfile.ZipFile(os.path.join(base, "big.zip")).getinfo("teil/39.bin")
at = info.header_offset + 30 + len(info.filename) + info.compress_size // 2
data[at] ^= 0x10
open(os.path.join(base, "late.zip"), "wb").write(data)
)PY";
    testutil::write(d / "mk.py", script);
    ASSERT_EQ(sh("python3 " + q(d / "mk.py") + " " + q(d.path())), 0);
    const auto good = packer::unpack(d / "big.zip", d / "good", "", nullptr, nullptr);
    ASSERT_TRUE(good.ok) << good.detail;
    EXPECT_EQ(good.entries, 40);
    // unzip's output is the independent reference for the whole 40-entry tree.
    ASSERT_EQ(sh("cd " + q(d.path()) + " && mkdir ref && cd ref && unzip -q ../big.zip"), 0);
    EXPECT_EQ(snapshot(d / "good"), snapshot(d / "ref"));

    const auto bad = packer::unpack(d / "late.zip", d / "bad", "", nullptr, nullptr);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, "err.damaged") << bad.detail;
    // Damage in the last entry must be named in detail, and the whole run must still fail and
    // clean up.
    EXPECT_NE(bad.detail.find("teil/39.bin"), std::string::npos) << bad.detail;
    EXPECT_FALSE(exists(d / "bad"));
    EXPECT_FALSE(exists(d / "bad.part"));
}

TEST(UnpackSmart, LiftsASingleItemAndNeverOverwrites) {
    TempDir d;
    fs::create_directories(d / "w/project/sub");
    testutil::write(d / "w/project/sub/f.txt", "f");
    testutil::write(d / "w/a.jpg", "a");
    testutil::write(d / "w/b.jpg", "b");
    testutil::write(d / "w/a.pdf", "pdf");
    ASSERT_EQ(sh("cd " + q(d / "w") + " && zip -qr ../project.zip project && zip -q ../photos.zip a.jpg b.jpg && "
                 "zip -q ../doc.zip a.pdf"),
              0);
    // project.zip holds one folder, which is lifted to d/project. The second run gets "project
    // (2)" and leaves the first intact.
    auto r = packer::unpack_smart(d / "project.zip", "", "", nullptr, nullptr);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.path, d / "project");
    r = packer::unpack_smart(d / "project.zip", "", "", nullptr, nullptr);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.path, d / "project (2)");
    EXPECT_EQ(testutil::read(d / "project/sub/f.txt"), "f");

    // Two loose files get a folder named after the archive.
    r = packer::unpack_smart(d / "photos.zip", "", "", nullptr, nullptr);
    EXPECT_EQ(r.path, d / "photos");
    EXPECT_TRUE(exists(d / "photos/a.jpg"));

    testutil::write(d / "a.pdf", "someone else's");
    // The single file a.pdf is lifted, but that name is taken, so it becomes "a.pdf (2)" and no
    // doc folder is made.
    r = packer::unpack_smart(d / "doc.zip", "", "", nullptr, nullptr);
    EXPECT_EQ(r.path, d / "a.pdf (2)");
    EXPECT_EQ(testutil::read(d / "a.pdf"), "someone else's");
    EXPECT_FALSE(exists(d / "doc"));

    fs::create_directories(d / "elsewhere");
    r = packer::unpack_smart(d / "photos.zip", d / "elsewhere", "", nullptr, nullptr);
    EXPECT_EQ(r.path, d / "elsewhere/photos");
}

TEST(Join, ConcatenatesInOrderUnderAFreeName) {
    TempDir d;
    testutil::write(d / "x.zip.001", std::string(70000, 'a'));
    testutil::write(d / "x.zip.002", std::string(1234, 'b'));
    // Parts are joined in the given order: 70000 + 1234 = 71234 bytes. entries counts the 2 parts,
    // and md5 is 32 hex digits.
    auto r = packer::join({d / "x.zip.001", d / "x.zip.002"}, nullptr);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.path, d / "x.zip");
    EXPECT_EQ(r.entries, 2);
    EXPECT_EQ(r.bytes_out, 71234u);
    EXPECT_EQ(testutil::read(d / "x.zip"), std::string(70000, 'a') + std::string(1234, 'b'));
    EXPECT_EQ(r.md5.size(), 32u);
    r = packer::join({d / "x.zip.001", d / "x.zip.002"}, nullptr);
    EXPECT_EQ(r.path, d / "x.zip (2)");

    // An empty list, a lone non-member and a missing member (.009) all give err.open. No "(3)"
    // output or its ".part" is left behind.
    EXPECT_EQ(packer::join({}, nullptr).error, "err.open");
    EXPECT_EQ(packer::join({d / "x.zip"}, nullptr).error, "err.open");
    r = packer::join({d / "x.zip.001", d / "x.zip.009"}, nullptr);
    EXPECT_EQ(r.error, "err.open");
    EXPECT_FALSE(exists(d / "x.zip (3)"));
    EXPECT_FALSE(exists(d / "x.zip (3).part"));
}

TEST(Listing, CountsLimitLabelsAndEncryption) {
    TempDir d;
    fs::create_directories(d / "s/folder");
    for (int i = 1; i <= 5; ++i) testutil::write(d / ("s/folder/f" + std::to_string(i)), std::string(i * 100, 'x'));
    ASSERT_EQ(sh("cd " + q(d / "s") + " && tar -cf ../l.tar folder && tar --zstd -cf ../l.tar.zst folder && "
                 "7z a -bd ../l.7z folder > /dev/null && 7z a -bd -tzip -mem=AES256 -ppw ../enc.zip folder > /dev/null"
                 " && cp ../l.tar.zst ../renamed.tar.gz"),
              0);
    // The limit of 2 cuts the entry list, but the counts cover the whole archive: 5 files, 1
    // folder, 100 + 200 + 300 + 400 + 500 = 1500 bytes.
    auto l = packer::list(d / "l.tar", nullptr, 2);
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(l.entries.size(), 2u);
    EXPECT_TRUE(l.truncated);
    EXPECT_EQ(l.files, 5);
    EXPECT_EQ(l.folders, 1);
    EXPECT_EQ(l.total_bytes, 1500u);
    EXPECT_EQ(l.format_label, "TAR");
    EXPECT_EQ(packer::list(d / "l.tar.zst", nullptr, 100).format_label, "TAR.ZST");
    // A zstd archive renamed to .tar.gz is still labelled TAR.ZST, so the format is judged from
    // the content.
    EXPECT_EQ(packer::list(d / "renamed.tar.gz", nullptr, 100).format_label, "TAR.ZST");
    EXPECT_EQ(packer::list(d / "l.7z", nullptr, 100).format_label, "7Z");
    l = packer::list(d / "enc.zip", nullptr, 100);
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(l.format_label, "ZIP");
    EXPECT_TRUE(l.encrypted);

    l = packer::list(d / "nothing.zip", nullptr, 100);
    EXPECT_EQ(l.error, "err.open");
    EXPECT_TRUE(l.format_label.empty());

    // A damaged archive keeps what was read before the damage.
    ASSERT_EQ(sh("cd " + q(d.path()) + " && head -c 2100 l.tar > cut.tar"), 0);
    l = packer::list(d / "cut.tar", nullptr, 100);
    EXPECT_FALSE(l.ok);
    EXPECT_EQ(l.error, "err.damaged");
    EXPECT_GE(l.entries.size(), 1u);

    ASSERT_EQ(sh("cd " + q(d.path()) + " && split -b 1000 -d -a 3 --numeric-suffixes=1 l.tar l.tar."), 0);
    packer::Progress p;
    // Listing from the first of the 1000-byte members reads the whole set; the progress total
    // equals the size of the unsplit l.tar.
    l = packer::list(d / "l.tar.001", &p, 100);
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(l.files, 5);
    EXPECT_EQ(p.total.load(), fs::file_size(d / "l.tar"));
}

TEST(Verify, ReadsEverythingAndComparesCounts) {
    TempDir d;
    fs::create_directories(d / "s/o");
    ASSERT_EQ(sh("head -c 200000 /dev/urandom > " + q(d / "s/o/a.txt") + " && head -c 123457 /dev/urandom > " +
                 q(d / "s/b.bin")),
              0);
    ASSERT_EQ(sh("cd " + q(d / "s") + " && zip -qr ../v.zip o b.bin && 7z a -bd -tzip -mem=AES256 -ppw ../e.zip o "
                 "b.bin > /dev/null && head -c 150000 ../v.zip > ../cut.zip"),
              0);
    std::string msg;
    EXPECT_TRUE(packer::verify(d / "v.zip", "", 323457, 2, &msg, nullptr)) << msg;
    EXPECT_TRUE(packer::verify(d / "v.zip", "", 323457, -1, &msg, nullptr)) << msg;
    EXPECT_FALSE(packer::verify(d / "v.zip", "", 323458, -1, &msg, nullptr));
    // The message reports what was read against what was expected, count first and bytes second.
    EXPECT_EQ(msg, "2 Dateien / 323457 Bytes gelesen, erwartet -1 / 323458");
    EXPECT_FALSE(packer::verify(d / "e.zip", "", 323457, -1, &msg, nullptr));
    // rfind(prefix, 0) == 0 tests for a prefix: the encrypted archive without a password fails
    // with a "Daten: " message.
    EXPECT_EQ(msg.rfind("Daten: ", 0), 0u) << msg;
    EXPECT_TRUE(packer::verify(d / "e.zip", "pw", 323457, 2, &msg, nullptr)) << msg;
    EXPECT_FALSE(packer::verify(d / "cut.zip", "", 323457, -1, &msg, nullptr));
    // An archive that cannot be opened gives a "nicht lesbar: " message instead.
    EXPECT_FALSE(packer::verify(d / "none.zip", "", 0, -1, &msg, nullptr));
    EXPECT_EQ(msg.rfind("nicht lesbar: ", 0), 0u) << msg;
}
