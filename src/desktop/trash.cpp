// Moving files to the desktop's trash through GIO. GIO is loaded on first use
// so the program runs (without the trash) where it is missing.
#include "desktop/trash.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

#include "store/paths.h"

namespace fs = std::filesystem;

namespace trash {

namespace {

// The leading fields of GLib's GError; only the message is read.
struct GErrorHead {
    std::uint32_t domain;
    int code;
    char* message;
};

using NewForPathFn = void* (*)(const char*);
using TrashFn = int (*)(void*, void*, GErrorHead**);
using UnrefFn = void (*)(void*);
using ErrorFreeFn = void (*)(GErrorHead*);

struct Gio {
    NewForPathFn new_for_path = nullptr;
    TrashFn trash = nullptr;
    UnrefFn unref = nullptr;
    ErrorFreeFn error_free = nullptr;
    bool ready = false;
};

template <typename Fn>
Fn symbol(void* lib, const char* name) {
    return reinterpret_cast<Fn>(dlsym(lib, name));
}

// Loaded once per process; the library stays loaded until the process ends,
// since GLib's type system cannot be unloaded.
Gio load_gio() {
    Gio g;
    void* lib = dlopen("libgio-2.0.so.0", RTLD_NOW);
    if (!lib) return g;
    g.new_for_path = symbol<NewForPathFn>(lib, "g_file_new_for_path");
    g.trash = symbol<TrashFn>(lib, "g_file_trash");
    g.unref = symbol<UnrefFn>(lib, "g_object_unref");
    g.error_free = symbol<ErrorFreeFn>(lib, "g_error_free");
    g.ready = g.new_for_path && g.trash && g.unref && g.error_free;
    return g;
}

const Gio& gio() {
    static const Gio g = load_gio();
    return g;
}

// Absolute, with ".", ".." and existing links resolved; empty on failure.
fs::path resolved(const std::string& path) {
    std::error_code ec;
    const fs::path abs = fs::absolute(path, ec);
    if (ec || abs.empty()) return {};
    fs::path p = fs::weakly_canonical(abs, ec);
    if (ec) return {};
    return p;
}

}  // namespace

bool allowed(const std::string& path) {
    const fs::path p = resolved(path);
    if (p.empty() || p == p.root_path()) return false;

    const std::string home = paths::home_dir();
    if (!home.empty() && p == resolved(home)) return false;

    struct stat self{}, parent{};
    if (::lstat(p.c_str(), &self) != 0 || ::lstat(p.parent_path().c_str(), &parent) != 0) return false;
    // A folder on another device than its parent is a mount point.
    if (S_ISDIR(self.st_mode) && self.st_dev != parent.st_dev) return false;
    return true;
}

bool move(const std::string& path, std::string* error) {
    const Gio& g = gio();
    if (!g.ready) {
        if (error) *error = "GIO nicht vorhanden";
        return false;
    }
    if (!allowed(path)) {
        if (error) *error = "geschuetzt: " + path;
        return false;
    }
    void* file = g.new_for_path(path.c_str());
    GErrorHead* err = nullptr;
    const bool ok = g.trash(file, nullptr, &err) != 0;
    if (!ok && error) *error = err && err->message && *err->message ? err->message : "unbekannt";
    if (err) g.error_free(err);
    if (file) g.unref(file);
    return ok;
}

}  // namespace trash
