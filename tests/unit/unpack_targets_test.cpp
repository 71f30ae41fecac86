// Where an extraction may go: new folders (with missing parents), "dir/",
// ".", existing empty folders; and what is refused before any work.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "packer/unpack.h"
#include "test_util.h"

namespace fs = std::filesystem;
using testutil::exists;
using testutil::q;
using testutil::snapshot;
using testutil::TempDir;

namespace {

constexpr auto sh = testutil::sh_checked;

using Tree = std::map<std::string, std::string>;

// a.tar holds "top/f.txt"; cut.tar.gz fails halfway through.
void make_archives(const TempDir& d) {
    ASSERT_EQ(sh("cd " + q(d.path()) + " && mkdir -p src/top && echo f > src/top/f.txt && tar -cf a.tar -C src top"
                 " && head -c 300000 /dev/urandom > src/noise && tar -czf n.tar.gz -C src top noise && "
                 "head -c 200000 n.tar.gz > cut.tar.gz"),
              0);
}

const Tree kA = {{"top", "<dir>"}, {"top/f.txt", "f\n"}};

mode_t mode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(UnpackTargets, NewFoldersTrailingSlashDotAndEmptyFolders) {
    TempDir d;
    make_archives(d);
    const mode_t old_mask = ::umask(027);
    auto r = packer::unpack(d / "a.tar", d / "out/", "", nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.detail;
    EXPECT_EQ(snapshot(d / "out"), kA);
    EXPECT_EQ(mode_of(d / "out"), 0750u) << "like any folder made under this umask";
    EXPECT_FALSE(exists(d / "out.part"));

    r = packer::unpack(d / "a.tar", d / "new/deep/target", "", nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.detail;
    EXPECT_EQ(snapshot(d / "new/deep/target"), kA);
    ::umask(old_mask);

    // An existing empty folder is filled and keeps its own permissions.
    fs::create_directories(d / "empty");
    ASSERT_EQ(::chmod((d / "empty").c_str(), 0711), 0);
    r = packer::unpack(d / "a.tar", d / "empty", "", nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.detail;
    EXPECT_EQ(snapshot(d / "empty"), kA);
    EXPECT_EQ(mode_of(d / "empty"), 0711u);

    // "." is the working folder.
    fs::create_directories(d / "here");
    const fs::path before = fs::current_path();
    fs::current_path(d / "here");
    r = packer::unpack(d / "a.tar", ".", "", nullptr, nullptr);
    fs::current_path(before);
    ASSERT_TRUE(r.ok) << r.detail;
    EXPECT_EQ(snapshot(d / "here"), kA);

    // An item named like the temporary folder inside the target still lands.
    ASSERT_EQ(sh("cd " + q(d.path()) + " && mkdir -p odd/.hoppelkiste.part && echo o > odd/.hoppelkiste.part/o && "
                 "tar -cf odd.tar -C odd .hoppelkiste.part"),
              0);
    fs::create_directories(d / "empty2");
    r = packer::unpack(d / "odd.tar", d / "empty2", "", nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.detail;
    EXPECT_EQ(snapshot(d / "empty2"), snapshot(d / "odd"));
}

// A target that is in the way is refused before the archive is even read;
// a failure removes exactly the parent folders made for the target.
TEST(UnpackTargets, RefusedBeforeAnyWorkAndNothingLeftOnFailure) {
    TempDir d;
    make_archives(d);
    fs::create_directories(d / "busy");
    testutil::write(d / "busy/keep.txt", "mine");
    testutil::write(d / "file", "a file");
    fs::create_symlink("nowhere", d / "dangling");
    struct Case {
        std::string target, detail;
    };
    const Case cases[] = {
        {d / "busy", "Ziel ist nicht leer: " + d / "busy"},
        {d / "file", "Ziel ist kein Ordner: " + d / "file"},
        {d / "dangling", "Ziel ist kein Ordner: " + d / "dangling"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        packer::Progress p;
        const auto r = packer::unpack(d / "n.tar.gz", c.target, "", &p, nullptr);
        EXPECT_EQ(r.error, "err.write");
        EXPECT_EQ(r.detail, c.detail);
        EXPECT_EQ(p.total.load(), 0u) << "the archive was opened";
    }
    EXPECT_EQ(snapshot(d / "busy"), (Tree{{"keep.txt", "mine"}}));
    EXPECT_EQ(testutil::read(d / "file"), "a file");

    fs::create_directories(d / "kept");
    auto r = packer::unpack(d / "cut.tar.gz", d / "kept/made/deeper/t", "", nullptr, nullptr);
    EXPECT_EQ(r.error, "err.damaged");
    EXPECT_TRUE(exists(d / "kept"));
    EXPECT_FALSE(exists(d / "kept/made"));
    r = packer::unpack(d / "missing.zip", d / "m1/m2", "", nullptr, nullptr);
    EXPECT_EQ(r.error, "err.open");
    EXPECT_FALSE(exists(d / "m1"));

    // Failing while filling an existing empty folder leaves it empty.
    fs::create_directories(d / "empty");
    r = packer::unpack(d / "cut.tar.gz", d / "empty", "", nullptr, nullptr);
    EXPECT_EQ(r.error, "err.damaged");
    EXPECT_EQ(snapshot(d / "empty"), Tree{});
}
