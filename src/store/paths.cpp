#include "store/paths.h"

#include <cstdlib>
#include <sys/stat.h>

namespace paths {

namespace {

std::string g_selftest_dir;

// The variable's value, or "" when it is unset or empty.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Like mkdir -p; every failure is ignored.
void make_dirs(const std::string& path) {
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        if (i > 1) ::mkdir(path.substr(0, i).c_str(), 0700);
    }
}

}  // namespace

std::string config_dir() {
    if (!g_selftest_dir.empty()) return g_selftest_dir;
    const std::string dir = config_dir_path();
    make_dirs(dir);
    return dir;
}

std::string config_dir_path() {
    if (!g_selftest_dir.empty()) return g_selftest_dir;
    std::string dir;
    if (std::string xdg = env("XDG_CONFIG_HOME"); !xdg.empty()) {
        dir = xdg + "/Hoppelkiste";
    } else if (std::string home = env("HOME"); !home.empty()) {
        dir = home + "/.config/Hoppelkiste";
    } else {
        dir = ".Hoppelkiste";
    }
    return dir;
}

void set_config_dir_for_selftest(const std::string& dir) { g_selftest_dir = dir; }

const char* package_kind() {
    if (env_set("SNAP")) return "snap";
    if (env_set("FLATPAK_ID")) return "flatpak";
    if (env_set("APPDIR")) return "appimage";
#ifdef HOKI_PACKAGE_KIND
    return HOKI_PACKAGE_KIND;  // set by the package build (CMake option HOKI_PACKAGE_KIND)
#else
    return "plain";
#endif
}

bool is_sandboxed() { return env_set("SNAP") || env_set("FLATPAK_ID"); }

std::string home_dir() {
    if (std::string real = env("SNAP_REAL_HOME"); !real.empty()) return real;
    return env("HOME");
}

std::string display(const std::string& path) {
    const std::string home = home_dir();
    if (home.empty() || path.compare(0, home.size(), home) != 0) return path;
    if (path.size() > home.size() && path[home.size()] != '/') return path;
    std::string shown = "~";
    shown.append(path, home.size(), std::string::npos);
    return shown;
}

std::string system_language() {
    static const char* const kVars[] = {"HOKI_LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : kVars) {
        std::string v = env(name);
        for (char stop : {':', '.', '@'}) {
            const std::size_t at = v.find(stop);
            if (at != std::string::npos) v.resize(at);
        }
        if (v.size() > 1 && v != "C" && v != "POSIX") return v;
    }
    return "en";
}

}  // namespace paths
