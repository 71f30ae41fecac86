// File-manager menus and the autostart entry, checked with the tools that read
// such files: desktop-file-validate, python3, sh. Every case writes below a
// scratch home; the real user's folders are never touched.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/autostart.h"
#include "desktop/integration.h"
#include "i18n/i18n.h"
#include "test_util.h"

namespace fs = std::filesystem;
using testutil::TempDir;

namespace {

using testutil::ScopedEnv;


// A plain environment with its home in `home`: no snap, Flatpak or AppImage.
struct PlainEnv {
    explicit PlainEnv(const std::string& home) : home_("HOME", home.c_str()) {}
    ScopedEnv home_;
    ScopedEnv snap_{"SNAP", nullptr}, snap_name_{"SNAP_NAME", nullptr}, real_{"SNAP_REAL_HOME", nullptr};
    ScopedEnv flatpak_{"FLATPAK_ID", nullptr}, appimage_{"APPIMAGE", nullptr};
};

// Restores the UI language when a test switched it.
struct LanguageGuard {
    ~LanguageGuard() { i18n::set_language("en"); }
};

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file (not folder) below `root`, relative to it.
std::set<std::string> files_below(const std::string& root) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_directory(ec)) out.insert(fs::relative(it->path(), root).string());
    return out;
}

// The value of the first line starting with `key` + "=" in `text`.
std::string value_of(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    return std::string();
}

std::string quoted_sh(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// desktop-file-validate's complaints about `file`, minus the ones every KDE
// service menu draws (the validator knows only Application entries).
std::string validate(const std::string& file) {
    const std::string out = file + ".validate";
    std::system(("desktop-file-validate " + quoted_sh(file) + " >" + quoted_sh(out) + " 2>&1").c_str());
    std::string left;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.find("the type is \"Service\"") != std::string::npos ||
            line.find("required key \"Name\" in group \"Desktop Entry\"") != std::string::npos ||
            line.find("\"all/allfiles\"") != std::string::npos)
            continue;
        left += line + "\n";
    }
    fs::remove(out);
    return left;
}

bool have(const char* tool) { return testutil::sh(std::string("command -v ") + tool) == 0; }

// Loads the Caja extension against stand-ins for gi's Caja and GObject and
// checks which entries a selection gets and what each starts.
// argv: extension, expected program path, scratch folder.
const char* const kCajaDriver = R"PY(
import os, subprocess, sys, types
ext, exe, tmp = sys.argv[1:4]
gi = types.ModuleType('gi'); gi.require_version = lambda *a: None
repo = types.ModuleType('gi.repository')
class Item:
    def __init__(self, **kw): self.kw = kw
    def connect(self, sig, fn): self.fn = fn
class Provider: pass
class GObj: pass
repo.Caja = types.SimpleNamespace(MenuProvider=Provider, MenuItem=Item)
repo.GObject = types.SimpleNamespace(GObject=GObj)
gi.repository = repo
sys.modules.update({'gi': gi, 'gi.repository': repo})
mod = types.ModuleType('ext')
with open(ext) as source: exec(compile(source.read(), ext, 'exec'), mod.__dict__)
started = []
subprocess.Popen = lambda args, **kw: started.append(args)
class F:
    def __init__(self, p): self.p = p
    def get_location(self):
        return None if self.p is None else types.SimpleNamespace(get_path=lambda: self.p)
def run(paths):
    items = mod.HoppsaMenu().get_file_items(None, [F(p) for p in paths])
    del started[:]
    for it in items: it.fn()
    return [it.kw['name'] for it in items], list(started)
a, b, d = os.path.join(tmp, 'A b.ZIP'), os.path.join(tmp, "it's.tar.lz4"), os.path.join(tmp, 'd.zip')
open(a, 'w').close(); open(b, 'w').close(); os.mkdir(d)
cases = [
    ([a, b], ['Hoppsa::pack', 'Hoppsa::here', 'Hoppsa::to'],
     [[exe, '--pack-dialog', a, b], [exe, '--extract-here', a, b], [exe, '--extract-to', a, b]]),
    ([a, d], ['Hoppsa::pack'], [[exe, '--pack-dialog', a, d]]),
    ([a, None], [], []),
]
for paths, names, runs in cases:
    got = run(paths)
    if got != (names, runs): sys.exit('%r: %r' % (paths, got))
)PY";

const char* const kRecorder = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$REC_OUT\"\n";

}  // namespace

// Program paths with every character that needs quoting in one of the three
// formats reach the shell, Python and the Desktop Entry parsers unchanged.
TEST(Integration, AwkwardProgramPathsSurviveEveryFormat) {
    ASSERT_TRUE(have("desktop-file-validate")) << "desktop-file-utils missing (scripts/deps.sh)";
    const std::vector<std::string> names = {
        "plain/hoppelkiste",
        "a b/x y",
        "it's \"quoted\" $HOME `id` 100%/p%%f\\back\\slash",
        "tab\there;semi=eq/#hash & amp\nnew line\r",
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        TempDir t;
        const std::string home = t / "home";
        const std::string prog = t / name;
        fs::create_directories(fs::path(prog).parent_path());
        testutil::write(prog, kRecorder);
        fs::permissions(prog, fs::perms(0755));
        PlainEnv env(home);

        const integration::Report r = integration::install(prog, home);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.files.size(), 10u);
        EXPECT_EQ(files_below(home).size(), 10u);  // no temporaries
        const std::string share = home + "/.local/share/";
        EXPECT_EQ(r.files.back(), share + "applications/hoppelkiste-open.desktop");

        // Desktop Entry: valid, and the Exec path unescapes to the program.
        for (const char* f : {"applications/hoppelkiste-open.desktop", "kio/servicemenus/hoppelkiste-pack.desktop",
                              "kio/servicemenus/hoppelkiste-extract.desktop"})
            EXPECT_EQ(validate(share + f), "") << f;
        const std::string open = read(share + "applications/hoppelkiste-open.desktop");
        EXPECT_EQ(autostart::program_of(value_of(open, "Exec")), prog);
        EXPECT_TRUE(value_of(open, "Exec").ends_with("\" --open %f"));

        // Python: compiles, and EXE is the program path.
        const std::string caja = share + "caja-python/extensions/hoppelkiste.py";
        EXPECT_EQ(testutil::sh("python3 -m py_compile " + quoted_sh(caja)), 0);
        const std::string exe_out = t / "exe.txt";
        EXPECT_EQ(testutil::sh("python3 -c \"import ast,sys; t=ast.parse(open(sys.argv[1]).read()); "
                               "v=[n.value.value for n in t.body if isinstance(n, ast.Assign) and "
                               "n.targets[0].id=='EXE']; open(sys.argv[2],'w').write(v[0])\" " +
                               quoted_sh(caja) + " " + quoted_sh(exe_out)),
                  0);
        EXPECT_EQ(read(exe_out), prog);
        const std::string driver = t / "caja_driver.py";
        testutil::write(driver, kCajaDriver);
        fs::create_directories(t / "sel");
        EXPECT_EQ(std::system(("python3 " + quoted_sh(driver) + " " + quoted_sh(caja) + " " + quoted_sh(prog) + " " +
                               quoted_sh(t / "sel"))
                                  .c_str()),
                  0);

        // Shell: the pack script hands the selection over untouched.
        const std::string script = share + "nautilus/scripts/" + i18n::T("menu.pack");
        EXPECT_EQ(testutil::sh("sh -n " + quoted_sh(script)), 0);
        const std::string rec = t / "argv.txt";
        EXPECT_EQ(testutil::sh("REC_OUT=" + quoted_sh(rec) + " " + quoted_sh(script) +
                               " 'a b.txt' \"it's\" '$HOME' '`id`' '100%' 'x\"y'"),
                  0);
        EXPECT_EQ(read(rec), "--pack-dialog\na b.txt\nit's\n$HOME\n`id`\n100%\nx\"y\n");

        // Modes as the file managers want them.
        struct stat st;
        ASSERT_EQ(::stat(script.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
        ASSERT_EQ(::stat((share + "applications/hoppelkiste-open.desktop").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
    }
}

// Installed in German, removed in Japanese: the German script names go too.
TEST(Integration, UninstallFindsScriptsOfAnotherLanguage) {
    LanguageGuard restore;
    TempDir t;
    const std::string home = t / "home";
    i18n::set_language("de");
    const integration::Report in = integration::install("/opt/x/hoppelkiste", home);
    ASSERT_TRUE(in.ok) << in.error;
    EXPECT_TRUE(fs::exists(home + "/.local/share/nautilus/scripts/Hier entpacken"));
    EXPECT_NE(read(home + "/.local/share/kio/servicemenus/hoppelkiste-extract.desktop").find("Name=Hier entpacken"),
              std::string::npos);

    i18n::set_language("ja");
    const integration::Report out = integration::uninstall(home);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.files.size(), 10u);
    EXPECT_EQ(files_below(home), std::set<std::string>{});
    EXPECT_EQ(i18n::language(), "ja");
    const integration::Report again = integration::uninstall(home);
    EXPECT_TRUE(again.ok && again.files.empty());
}

// A write that fails anywhere leaves no menu file, no temporary and no marker,
// also when an earlier installation was there.
TEST(Integration, FailedInstallLeavesNothingHalfDone) {
    struct Case {
        const char* what;
        const char* blocker;  // a file where a folder must go
        const char* failing;  // the file whose write fails
        bool installed_before;
    };
    const Case cases[] = {
        {"first file", ".local/share/caja-python", "caja-python/extensions/hoppelkiste.py", false},
        {"a script", ".local/share/nautilus/scripts", "nautilus/scripts/Extract here", false},
        {"the marker", ".local/share/applications", "applications/hoppelkiste-open.desktop", false},
        {"over an old install", ".local/share/nautilus/scripts", "nautilus/scripts/Extract here", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        const std::string home = t / "home";
        if (c.installed_before) {
            ASSERT_TRUE(integration::install("/old/prog", home).ok);
            fs::remove_all(home + "/.local/share/nautilus/scripts");
        }
        fs::create_directories(fs::path(home + "/" + c.blocker).parent_path());
        testutil::write(home + "/" + c.blocker, "im Weg");
        if (std::string(c.failing).find("Extract here") != std::string::npos) {
            // the pack script goes first; let only "Extract here" fail
            fs::remove(home + "/" + c.blocker);
            fs::create_directories(home + "/" + c.blocker + "/Extract here");
        }
        const integration::Report r = integration::install("/opt/prog", home);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.files.empty());
        EXPECT_NE(r.error.find(std::string("/.local/share/") + c.failing), std::string::npos) << r.error;
        std::set<std::string> left = files_below(home);
        left.erase(c.blocker);
        EXPECT_EQ(left, std::set<std::string>{});
    }
}

// A read-only or full data folder: a clear error, and neither a menu file nor
// a temporary is left.
TEST(Integration, UnwritableDataFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a tmpfs mount";
    struct Case {
        const char* what;
        unsigned long flags;
        const char* error_start;
        const char* reason;
    };
    const Case cases[] = {
        {"read-only", MS_RDONLY, "kann nicht schreiben: ", "Read-only"},
        {"full", 0, "Schreibfehler: ", "No space"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        const std::string share = t / "home/.local/share";
        fs::create_directories(share);
        ASSERT_EQ(::mount("tmpfs", share.c_str(), "tmpfs", c.flags, "size=64k"), 0);
        if (!(c.flags & MS_RDONLY)) {
            std::ofstream fill(share + "/fuellung", std::ios::binary);
            const std::string block(4096, 'x');
            for (int i = 0; i < 64 && fill; ++i) fill << block;
        }
        const integration::Report r = integration::install("/opt/prog", t / "home");
        std::set<std::string> left = files_below(share);
        ::umount2(share.c_str(), MNT_DETACH);
        left.erase("fuellung");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.rfind(c.error_start + share + "/caja-python/extensions/hoppelkiste.py", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        EXPECT_EQ(left, std::set<std::string>{});
    }
}

// Without a usable home nothing is written into the working folder; inside a
// sandbox only an explicit home is accepted.
TEST(Integration, RefusesWithoutHomeAndInSandbox) {
    TempDir t;
    const std::string cwd = fs::current_path().string();
    fs::current_path(t.path());
    struct Case {
        const char* home;  // nullptr: unset
        const char* snap;
    };
    for (const Case& c : {Case{nullptr, nullptr}, Case{"", nullptr}, Case{"relativ", nullptr}, Case{"/nonexistent-hoki-home", "/snap/x"}}) {
        PlainEnv env("");
        ScopedEnv home("HOME", c.home);
        ScopedEnv snap("SNAP", c.snap);
        const integration::Report in = integration::install("/opt/prog", "");
        EXPECT_FALSE(in.ok);
        EXPECT_FALSE(in.error.empty());
        if (c.snap) {
            EXPECT_EQ(in.error, "sandbox");
            continue;
        }
        EXPECT_FALSE(integration::uninstall("").ok);
        EXPECT_FALSE(autostart::set(true, ""));
        EXPECT_FALSE(autostart::enabled());
    }
    {
        ScopedEnv snap("SNAP", "/snap/x");
        EXPECT_TRUE(integration::install("/opt/prog", t / "explicit").ok);
    }
    std::set<std::string> left = files_below(t.path());
    fs::current_path(cwd);
    EXPECT_EQ(left.size(), 10u);  // only below "explicit"
    for (const auto& f : left) EXPECT_EQ(f.rfind("explicit/", 0), 0u) << f;
}

// The autostart entry for each kind of package, on and off.
TEST(Autostart, EntryPerPackageKind) {
    ASSERT_TRUE(have("desktop-file-validate"));
    struct Case {
        const char* what;
        const char* snap_name;
        const char* flatpak;
        const char* appimage;
        std::string exec;
        std::string icon;
    };
    const std::string odd = "/opt/x y/it's \"$a\" `b` 5%\\c\t\n.AppImage";
    const Case cases[] = {
        {"snap", "hoppelkiste", nullptr, nullptr, "hoppelkiste", "/snap/hoppelkiste/current/meta/gui/icon.png"},
        {"flatpak", nullptr, "org.example.App", nullptr, "flatpak run org.example.App", "org.example.App"},
        {"appimage", nullptr, nullptr, odd.c_str(), integration::desktop_quote(odd), "hoppelkiste"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        PlainEnv env(t / "home");
        ScopedEnv snap("SNAP", c.snap_name ? "/snap/x" : nullptr), name("SNAP_NAME", c.snap_name),
            flat("FLATPAK_ID", c.flatpak), app("APPIMAGE", c.appimage);
        EXPECT_FALSE(autostart::enabled());
        ASSERT_TRUE(autostart::set(true, ""));
        EXPECT_TRUE(autostart::enabled());
        const std::string file = t / "home/.config/autostart/Hoppelkiste.desktop";
        const std::string text = read(file);
        EXPECT_EQ(autostart::command(), c.exec);
        EXPECT_EQ(value_of(text, "Icon"), c.icon);
        EXPECT_EQ(validate(file), "");
        if (c.appimage) {
            EXPECT_EQ(autostart::program_of(autostart::command()), odd);
        }
        EXPECT_EQ(files_below(t / "home/.config/autostart").size(), 1u);
        ASSERT_TRUE(autostart::set(false, ""));
        EXPECT_FALSE(autostart::enabled());
        EXPECT_TRUE(autostart::set(false, ""));
    }
}

// An entry the user wrote counts; an entry that cannot be written is reported
// and leaves nothing behind.
TEST(Autostart, ForeignEntryAndWriteFailure) {
    TempDir t;
    PlainEnv env(t / "home");
    fs::create_directories(t / "home/.config/autostart");
    testutil::write(t / "home/.config/autostart/Hoppelkiste.desktop", "von Hand");
    EXPECT_TRUE(autostart::enabled());
    EXPECT_EQ(autostart::command(), "");

    fs::remove_all(t / "home/.config/autostart");
    testutil::write(t / "home/.config/autostart", "kein Ordner");
    EXPECT_FALSE(autostart::set(true, ""));
    EXPECT_FALSE(autostart::enabled());
    EXPECT_EQ(files_below(t / "home"), std::set<std::string>{".config/autostart"});
}

// At start an AppImage entry whose program vanished is rewritten for the
// running AppImage; everything else is left alone.
TEST(Autostart, RepairOnlyVanishedAppImages) {
    struct Case {
        const char* what;
        std::string old_exec;
        bool running_as_appimage;
        bool rewritten;
    };
    TempDir t;
    const std::string kept = t / "Apps/X.AppImage";
    fs::create_directories(t / "Apps");
    testutil::write(kept, "");
    const Case cases[] = {
        {"mount gone", "\"/tmp/.mount_abc/AppRun\"", true, true},
        {"appimage gone, escaped", integration::desktop_quote("/gone/my 100% \"X\".APPIMAGE") + " --x", true, true},
        {"not an appimage now", "\"/tmp/.mount_abc/AppRun\"", false, false},
        {"still there", integration::desktop_quote(kept), true, false},
        {"plain program gone", "\"/gone/bin/hoppelkiste\"", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlainEnv env(t / "home");
        ScopedEnv app("APPIMAGE", c.running_as_appimage ? "/neu/Hoppelkiste.AppImage" : nullptr);
        const std::string entry = "[Desktop Entry]\nType=Application\nName=Hoppelkiste\nExec=" + c.old_exec + "\n";
        fs::create_directories(t / "home/.config/autostart");
        testutil::write(t / "home/.config/autostart/Hoppelkiste.desktop", entry);
        autostart::migrate();
        EXPECT_EQ(autostart::command(), c.rewritten ? "\"/neu/Hoppelkiste.AppImage\"" : c.old_exec);
    }
}
