/*
 * Tests where the configuration folder lies and when it is created, plus the environment readings
 * in paths: package kind, home folder and its "~" form, and system language. EnvGuard records each
 * variable the first time a test sets it and restores or unsets it on destruction. Homeless adds a
 * scratch current folder and no home. The selftest folder override is cleared with an empty string
 * after use.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "store/paths.h"
#include "store/settings.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    // A variable that was absent before the guard is unset again rather than set to empty.
    ~EnvGuard() {
        for (const auto& [name, old] : saved_) {
            if (old) ::setenv(name.c_str(), old->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    // nullptr unsets the variable.
    void set(const std::string& name, const char* value) {
        // Only the first set records the old value, so repeated sets still restore the value from
        // before the guard.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) ::setenv(name.c_str(), value, 1);
        else ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

using testutil::TempDir;

// A process without a home: no XDG_CONFIG_HOME, no HOME, and a scratch
// folder as the current one (put back at the end).
struct Homeless {
    Homeless() {
        env.set("XDG_CONFIG_HOME", nullptr);
        env.set("HOME", nullptr);
        // Relative paths now land inside tmp. Destruction restores the current folder first, then
        // env, then tmp removes the folder.
        fs::current_path(tmp.path());
    }
    ~Homeless() { fs::current_path(old_cwd); }
    TempDir tmp;
    EnvGuard env;
    // This is initialised before the constructor body runs, so it holds the current folder from
    // before the change.
    const fs::path old_cwd = fs::current_path();
};

mode_t mode_of(const std::string& p) {
    struct stat st{};
    ::stat(p.c_str(), &st);
    // Keeps the permission bits plus setuid, setgid and sticky. A failed stat leaves st zeroed,
    // which gives 0.
    return st.st_mode & 07777;
}

TEST(StorePaths, ConfigDirFollowsXdgThenHomeAndCreatesPrivateFolders) {
    TempDir tmp;
    EnvGuard env;
    // With a mask of 022, a default mode would become 0755, so reading 0700 shows the code asked
    // for owner-only folders. The old mask is put back at the end.
    const mode_t old_mask = ::umask(022);

    // An empty XDG_CONFIG_HOME falls back to HOME/.config. Because "anna" does not exist yet, the
    // home folder itself is created too, each level with mode 0700.
    env.set("XDG_CONFIG_HOME", "");
    env.set("HOME", (tmp.path() + "/anna").c_str());
    const std::string from_home = paths::config_dir();
    EXPECT_EQ(from_home, tmp.path() + "/anna/.config/Hoppelkiste");
    EXPECT_TRUE(fs::is_directory(from_home));
    EXPECT_EQ(mode_of(tmp.path() + "/anna"), 0700u);
    EXPECT_EQ(mode_of(tmp.path() + "/anna/.config"), 0700u);
    EXPECT_EQ(mode_of(from_home), 0700u);

    // A set XDG_CONFIG_HOME wins over HOME, and its missing parents xdg/conf are created.
    env.set("XDG_CONFIG_HOME", (tmp.path() + "/xdg/conf").c_str());
    EXPECT_EQ(paths::config_dir(), tmp.path() + "/xdg/conf/Hoppelkiste");
    EXPECT_TRUE(fs::is_directory(tmp.path() + "/xdg/conf/Hoppelkiste"));

    // An existing folder keeps its mode; a second call changes nothing.
    ::chmod(from_home.c_str(), 0755);
    env.set("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(paths::config_dir(), from_home);
    EXPECT_EQ(mode_of(from_home), 0755u);

    ::umask(old_mask);
}

TEST(StorePaths, ConfigDirWithoutHomeIsRelative) {
    Homeless h;
    const std::string dir = paths::config_dir();
    // This is checked while h is alive, before its destructor removes tmp.
    const bool made = fs::is_directory(h.tmp.path() + "/.Hoppelkiste");
    EXPECT_EQ(dir, ".Hoppelkiste");
    EXPECT_TRUE(made);
}

// Readers take the name only: loading the settings without a home (as
// --integrate does before it refuses) must not leave .Hoppelkiste behind,
// and with a home it must not create the home's folders either.
TEST(StorePaths, ConfigDirPathAndSettingsLoadCreateNothing) {
    Homeless h;
    TempDir& tmp = h.tmp;
    EnvGuard& env = h.env;
    // config_dir_path only names the folder, and settings::load only reads, so is_empty must find
    // tmp untouched, "anna" included.
    const std::string relative = paths::config_dir_path();
    Settings s;
    settings::load(&s);
    env.set("HOME", (tmp.path() + "/anna").c_str());
    const std::string from_home = paths::config_dir_path();
    settings::load(&s);
    const bool empty = fs::is_empty(tmp.path());
    EXPECT_EQ(relative, ".Hoppelkiste");
    EXPECT_EQ(from_home, tmp.path() + "/anna/.config/Hoppelkiste");
    EXPECT_TRUE(empty);
}

TEST(StorePaths, SelftestFolderWinsAndIsNotCreated) {
    TempDir tmp;
    EnvGuard env;
    env.set("XDG_CONFIG_HOME", (tmp.path() + "/xdg").c_str());
    const std::string override_dir = tmp.path() + "/nicht/da";
    // The override wins over XDG_CONFIG_HOME and is not created. It is cleared before the checks
    // so no later test sees it.
    paths::set_config_dir_for_selftest(override_dir);
    const std::string got = paths::config_dir();
    paths::set_config_dir_for_selftest("");
    EXPECT_EQ(got, override_dir);
    EXPECT_FALSE(fs::exists(override_dir));
    EXPECT_FALSE(fs::exists(tmp.path() + "/xdg"));
}

TEST(StorePaths, PackageKind) {
    struct Case {
        const char *snap, *flatpak, *appdir;
        const char* kind;
        bool sandboxed;
    };
    // SNAP wins over the others and counts as sandboxed. An empty value counts as unset, so
    // FLATPAK_ID then wins. An AppImage is not sandboxed, and an empty APPDIR gives plain.
    const Case kCases[] = {
        {nullptr, nullptr, nullptr, "plain", false},
        {"/snap/hoki/1", "de.hoki", "/tmp/app", "snap", true},
        {"", "de.hoki", "/tmp/app", "flatpak", true},
        {nullptr, "", "/tmp/app", "appimage", false},
        {nullptr, nullptr, "", "plain", false},
    };
    for (const Case& c : kCases) {
        // A fresh guard per case restores the environment at the end of each iteration.
        EnvGuard env;
        env.set("SNAP", c.snap);
        env.set("FLATPAK_ID", c.flatpak);
        env.set("APPDIR", c.appdir);
        EXPECT_STREQ(paths::package_kind(), c.kind) << c.kind;
        EXPECT_EQ(paths::is_sandboxed(), c.sandboxed) << c.kind;
    }
}

TEST(StorePaths, HomeAndDisplayForm) {
    EnvGuard env;
    env.set("SNAP_REAL_HOME", nullptr);
    env.set("HOME", "/home/anna");
    EXPECT_EQ(paths::home_dir(), "/home/anna");

    // "~" replaces the home only at a folder boundary: "/home/annabel" stays as it is, while the
    // home itself becomes "~".
    const std::pair<const char*, const char*> kCases[] = {
        {"/home/anna", "~"},
        {"/home/anna/", "~/"},
        {"/home/anna/Bilder", "~/Bilder"},
        {"/home/annabel", "/home/annabel"},
        {"/data/x", "/data/x"},
        {"", ""},
    };
    for (const auto& [in, out] : kCases) EXPECT_EQ(paths::display(in), out) << in;

    // Inside a snap HOME is private; the real home comes from SNAP_REAL_HOME.
    env.set("HOME", "/home/anna/snap/hoki/7");
    env.set("SNAP_REAL_HOME", "/home/anna");
    EXPECT_EQ(paths::home_dir(), "/home/anna");
    EXPECT_EQ(paths::display("/home/anna/snap/hoki/7/x"), "~/snap/hoki/7/x");

    // With SNAP_REAL_HOME empty and HOME unset, home_dir is empty and display leaves paths
    // unchanged.
    env.set("SNAP_REAL_HOME", "");
    env.set("HOME", nullptr);
    EXPECT_EQ(paths::home_dir(), "");
    EXPECT_EQ(paths::display("/home/anna"), "/home/anna");
}

TEST(StorePaths, SystemLanguage) {
    struct Case {
        const char *hoki, *language, *lc_all, *lc_messages, *lang;
        const char* want;
    };
    // The variables are consulted in the order HOKI_LANG, LANGUAGE, LC_ALL, LC_MESSAGES, LANG. The
    // value "x" and a LANGUAGE list starting empty (":de") are passed over. The encoding and "@"
    // modifier are dropped in either order, C, POSIX and C.utf8 are skipped, a hyphenated tag
    // stays whole, and "en" is the fallback.
    const Case kCases[] = {
        {nullptr, nullptr, nullptr, nullptr, nullptr, "en"},
        {"fr", nullptr, nullptr, nullptr, "de_DE.UTF-8", "fr"},
        {"x", nullptr, nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
        {nullptr, "pt_BR:pt", "de_DE.UTF-8", nullptr, nullptr, "pt_BR"},
        {nullptr, ":de", "it_IT", nullptr, nullptr, "it_IT"},
        {nullptr, "", nullptr, "de_DE.UTF-8@euro", nullptr, "de_DE"},
        {nullptr, nullptr, "de_DE@euro.UTF-8", nullptr, nullptr, "de_DE"},
        {nullptr, nullptr, "C.UTF-8", "POSIX", "zh-Hant-TW", "zh-Hant-TW"},
        {nullptr, nullptr, "C", nullptr, "C.utf8", "en"},
        {nullptr, nullptr, nullptr, nullptr, "sr_RS@latin", "sr_RS"},
    };
    for (const Case& c : kCases) {
        EnvGuard env;
        env.set("HOKI_LANG", c.hoki);
        env.set("LANGUAGE", c.language);
        env.set("LC_ALL", c.lc_all);
        env.set("LC_MESSAGES", c.lc_messages);
        env.set("LANG", c.lang);
        EXPECT_EQ(paths::system_language(), c.want) << c.want;
    }
}

}  // namespace
