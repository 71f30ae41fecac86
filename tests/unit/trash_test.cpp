// The trash's safety rule, real moves into GIO's trash (in a child process
// whose HOME and XDG_DATA_HOME point into a scratch folder), and the link
// opener's test mode.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desktop/trash.h"
#include "dialogs/links.h"
#include "packer/pack.h"
#include "selftest/check.h"
#include "selftest/checks_trash.h"
#include "store/logger.h"
#include "test_util.h"

namespace fs = std::filesystem;
using testutil::exists;
using testutil::write;

namespace {

using testutil::ScopedEnv;


// A small tmpfs on `dir`, unmounted when destroyed; needs root.
class TmpfsMount {
public:
    explicit TmpfsMount(const std::string& dir) : dir_(dir) {
        fs::create_directories(dir);
        ok_ = ::geteuid() == 0 && ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ~TmpfsMount() {
        if (ok_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool ok() const { return ok_; }

private:
    std::string dir_;
    bool ok_ = false;
};

bool gio_loadable() {
    void* lib = dlopen("libgio-2.0.so.0", RTLD_NOW);
    if (lib) dlclose(lib);
    return lib != nullptr;
}

// GIO caches HOME and the data folder once per process, so every real move
// runs in a fresh child (re-executed, not merely forked) that exits with 0
// when `body` returned "" and otherwise prints what went wrong. The child
// runs the test from its start and skips destructors: it removes its own copy
// of `made_before`, a folder the test made before calling this.
void in_child(std::string (*body)(), const std::string& made_before = "") {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string why = body();
            std::error_code ec;
            if (!made_before.empty()) fs::remove_all(made_before, ec);
            std::fputs(why.c_str(), stderr);
            std::fflush(stderr);
            std::_Exit(why.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A scratch home with its own trash for the child: HOME and XDG_DATA_HOME
// stay pointed into it until the child exits.
struct ScratchHome {
    testutil::TempDir tmp;
    std::string home = tmp / "home";
    std::string data = tmp / "data";
    ScratchHome() {
        fs::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::unsetenv("SNAP_REAL_HOME");
    }
    std::string trashed(const std::string& name) const { return data + "/Trash/files/" + name; }
};

class TrashAllowed : public ::testing::Test {
protected:
    testutil::TempDir tmp;
    std::string home = tmp / "home";
    ScopedEnv real_home{"SNAP_REAL_HOME", nullptr};
    ScopedEnv home_env{"HOME", home.c_str()};

    void SetUp() override {
        fs::create_directories(home + "/sub");
        fs::create_directories(tmp / "ordner");
        write(tmp / "datei.txt", "x");
        write(home + "/notiz.txt", "x");
        fs::create_directory_symlink(home, tmp / "zur-heimat");
        fs::create_directory_symlink(tmp / "ordner", tmp / "verweis");
        fs::create_symlink(tmp / "fehlt", tmp / "ins-leere");
    }
};

TEST_F(TrashAllowed, RefusesRootHomeAndMissingPathsAcceptsOrdinaryItems) {
    struct Case {
        std::string path;
        bool allowed;
    };
    const Case cases[] = {
        {"/", false},
        {"", false},
        {home, false},
        {home + "/", false},
        {home + "/sub/..", false},
        {tmp / "zur-heimat", false},  // the home folder through a link
        {tmp / "fehlt", false},
        {tmp / "fehlt/tiefer", false},
        {tmp / "datei.txt", true},
        {tmp / "ordner", true},
        {tmp / "ordner/", true},
        {tmp / "verweis", true},    // link to a folder
        {tmp / "ins-leere", true},  // dangling link: the link itself goes
        {home + "/notiz.txt", true},
        {home + "/sub", true},
    };
    for (const auto& c : cases) EXPECT_EQ(trash::allowed(c.path), c.allowed) << "'" << c.path << "'";
}

TEST_F(TrashAllowed, RefusesMountPoints) {
    TmpfsMount stick(tmp / "stick");
    if (!stick.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root and mount rights); mount point untested";
    write(tmp / "stick/foto.jpg", "x");
    fs::create_directory_symlink(tmp / "stick", tmp / "zum-stick");
    EXPECT_FALSE(trash::allowed(tmp / "stick"));
    EXPECT_FALSE(trash::allowed(tmp / "zum-stick"));
    EXPECT_TRUE(trash::allowed(tmp / "stick/foto.jpg"));
}

// A file, a folder with content and a link to a folder end up in the trash
// below XDG_DATA_HOME with their records; the home folder and missing paths
// are refused and stay where they are.
TEST(TrashMove, MovesIntoTheDesktopTrash) {
    if (!gio_loadable()) GTEST_SKIP() << "libgio-2.0.so.0 cannot be loaded; the real trash is untested";
    in_child([]() -> std::string {
        ScratchHome s;
        const std::string src = s.tmp / "quelle";
        fs::create_directories(src + "/ordner/tief");
        write(src + "/datei.txt", "Inhalt");
        write(src + "/ordner/tief/a.txt", std::string(5000, 'a'));
        fs::create_directory_symlink(src + "/ordner", src + "/verweis");

        std::string err;
        for (const char* name : {"datei.txt", "ordner", "verweis"}) {
            if (!trash::move(src + "/" + name, &err)) return std::string("move ") + name + ": " + err;
            if (exists(src + "/" + name)) return std::string("still in place: ") + name;
            if (!exists(s.data + "/Trash/info/" + name + ".trashinfo")) return std::string("no record: ") + name;
        }
        if (testutil::read(s.trashed("datei.txt")) != "Inhalt") return "file content lost";
        if (testutil::read(s.trashed("ordner/tief/a.txt")) != std::string(5000, 'a')) return "folder content lost";
        if (!fs::is_symlink(s.trashed("verweis"))) return "the link was not trashed as a link";

        for (const std::string& p : {s.home, src + "/fehlt"}) {
            err.clear();
            if (trash::move(p, &err) || err != "geschuetzt: " + p) return "not refused: " + p + " (" + err + ")";
        }
        if (!fs::is_directory(s.home)) return "home folder gone";
        return "";
    });
}

// GIO's own refusal comes back as its message: it does not trash on a tmpfs
// (a file system it counts as internal) when the home lies elsewhere.
TEST(TrashMove, PassesOnGioErrors) {
    if (!gio_loadable()) GTEST_SKIP() << "libgio-2.0.so.0 cannot be loaded; the real trash is untested";
    {
        testutil::TempDir probe;
        if (!TmpfsMount(probe / "m").ok()) GTEST_SKIP() << "cannot mount a tmpfs here; GIO's error path is untested";
    }
    in_child([]() -> std::string {
        ScratchHome s;
        TmpfsMount m(s.tmp / "fremd");
        if (!m.ok()) return "mount failed";
        const std::string file = s.tmp / "fremd/datei.txt";
        write(file, "x");
        std::string err;
        if (trash::move(file, &err)) return "moved from a tmpfs";
        if (err.empty() || err == "unbekannt" || err.rfind("geschuetzt", 0) == 0) return "message: " + err;
        if (!exists(file)) return "file gone";
        return "";
    });
}

// Without a usable GIO nothing is moved, and the safety rule is not reached:
// "/" gets the same answer as an ordinary file. The child finds a library
// without GIO's functions under GIO's name.
TEST(TrashMove, WithoutGio) {
    testutil::TempDir libs;
    void* zlib = dlopen("libz.so.1", RTLD_NOW);
    link_map* map = nullptr;
    if (!zlib || dlinfo(zlib, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name)
        GTEST_SKIP() << "cannot find zlib's file to stand in for GIO";
    fs::create_symlink(fs::absolute(map->l_name), libs / "libgio-2.0.so.0");
    dlclose(zlib);
    const char* old = std::getenv("LD_LIBRARY_PATH");
    const std::string path = libs.path() + (old && *old ? ":" + std::string(old) : "");
    ScopedEnv lib_path("LD_LIBRARY_PATH", path.c_str());
    in_child([]() -> std::string {
        testutil::TempDir tmp;
        write(tmp / "datei.txt", "x");
        for (const std::string& p : {std::string("/"), tmp / "datei.txt"}) {
            std::string err;
            if (trash::move(p, &err) || err != "GIO nicht vorhanden") return "move " + p + ": " + err;
        }
        if (!exists(tmp / "datei.txt")) return "file gone";
        return "";
    }, libs.path());
}

TEST(Links, TestModeOnlyLogs) {
    ScopedEnv no_browser("HOKI_NO_BROWSER", "");
    const std::string url = "https://example.org/hase?a=1&b=zwei%20w";
    dialogs::open_link(url);
    const auto lines = logger::tail(2);
    ASSERT_FALSE(lines.empty());
    const std::string want = "Link (Test, nicht geoeffnet): " + url;
    const std::string& last = lines.back();
    EXPECT_GE(last.size(), want.size());
    EXPECT_EQ(last.substr(last.size() - std::min(last.size(), want.size())), want);
    for (const auto& l : lines) EXPECT_EQ(l.find("Link: "), std::string::npos) << l;
}

// The self-test's trash check moves nothing unless its trash lies inside the
// scratch folder and the archive holds exactly the files it would move.
class TrashSelftestCheck : public ::testing::Test {
protected:
    testutil::TempDir scratch;
    std::string q = scratch / "papierkorb-quelle";
    void SetUp() override {
        fs::create_directories(q + "/ordner");
        write(q + "/ordner/a.txt", std::string(200000, 'a'));
        write(q + "/b.bin", std::string(123457, 'b'));
        packer::PackOptions o;
        o.format = packer::Format::Zip;
        ASSERT_TRUE(packer::pack({q + "/ordner", q + "/b.bin"}, scratch / "papierkorb.zip", o, nullptr).ok);
        fs::create_directories(scratch / "home");
    }
    // Runs the checks; how many of them failed.
    int run() {
        const int before = selftest::failures();
        selftest::run_trash_checks(scratch.path());
        return selftest::failures() - before;
    }
    bool sources_in_place() { return exists(q + "/ordner/a.txt") && exists(q + "/b.bin"); }
};

TEST_F(TrashSelftestCheck, KeepsSourcesWhenTheTrashIsOutsideScratch) {
    testutil::TempDir elsewhere;
    ScopedEnv snap("SNAP_REAL_HOME", nullptr);
    for (const auto& [home, data] : {std::pair{elsewhere.path(), scratch / "data"},
                                     std::pair{scratch / "home", elsewhere / "data"},
                                     std::pair{scratch / "home", scratch / "../data"}}) {
        ScopedEnv h("HOME", home.c_str());
        ScopedEnv d("XDG_DATA_HOME", data.c_str());
        EXPECT_EQ(run(), 1) << home << " " << data;
        EXPECT_TRUE(sources_in_place());
    }
}

TEST_F(TrashSelftestCheck, KeepsSourcesThatTheArchiveDoesNotHold) {
    ScopedEnv snap("SNAP_REAL_HOME", nullptr);
    ScopedEnv h("HOME", (scratch / "home").c_str());
    ScopedEnv d("XDG_DATA_HOME", (scratch / "data").c_str());
    write(q + "/ordner/neu.txt", "added after packing");
    EXPECT_EQ(run(), 1);
    fs::remove(q + "/ordner/neu.txt");
    write(q + "/b.bin", std::string(123458, 'b'));
    EXPECT_EQ(run(), 1);
    fs::remove(scratch / "papierkorb.zip");
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(sources_in_place());
    EXPECT_FALSE(exists(scratch / "data"));
}

}  // namespace
