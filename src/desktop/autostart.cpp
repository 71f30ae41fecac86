/*
 * Manages an XDG autostart entry file in .config/autostart under an absolute home folder. set
 * writes an entry whose Exec line starts the program the way this run was launched (snap, Flatpak,
 * AppImage or the running executable), or removes the file; enabled and command read the file
 * back. program_of undoes the quoting that desktop_quote applies, so repair can find an AppImage
 * entry whose file has gone and write a fresh entry for the current one; migrate only calls
 * repair.
 */
#include "desktop/autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include "desktop/integration.h"
#include "store/logger.h"

namespace autostart {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// "" when no absolute home is known: never a folder relative to the working directory.
std::string autostart_dir() {
    // Inside a snap (SNAP set) HOME is taken; otherwise SNAP_REAL_HOME wins over HOME when it is
    // set.
    std::string home = !env("SNAP").empty() ? env("HOME")
                       : !env("SNAP_REAL_HOME").empty() ? env("SNAP_REAL_HOME")
                                                          : env("HOME");
    if (home.empty() || home[0] != '/') return std::string();
    return home + "/.config/autostart";
}

std::string entry_path(const std::string& dir) { return dir + "/Hoppelkiste.desktop"; }

std::string quoted(const std::string& path) { return integration::desktop_quote(path); }

std::string start_command() {
    // Order: snap name, flatpak run with the app id, the AppImage file, then the running
    // executable, and a bare program name only when /proc/self/exe cannot be read. Only file paths
    // are quoted.
    if (const std::string snap = env("SNAP_NAME"); !snap.empty()) return snap;
    if (const std::string id = env("FLATPAK_ID"); !id.empty()) return "flatpak run " + id;
    if (const std::string app = env("APPIMAGE"); !app.empty()) return quoted(app);
    char buf[4096];
    // readlink adds no terminating NUL, so only the n bytes it returned are used.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "Hoppelkiste";
    return quoted(std::string(buf, static_cast<std::size_t>(n)));
}

std::string icon() {
    if (const std::string snap = env("SNAP_NAME"); !snap.empty()) return "/snap/" + snap + "/current/meta/gui/icon.png";
    if (const std::string id = env("FLATPAK_ID"); !id.empty()) return id;
    return "hoppelkiste";
}

std::string entry_text(const std::string& args) {
    std::string exec = start_command();
    if (!args.empty()) exec += " " + args;
    // The text has exactly ten lines; set relies on that count.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Hoppelkiste\n"
           "Comment=Packen per Ziehen und Ablegen\n"
           "Exec=" + exec + "\n"
           "Icon=" + icon() + "\n"
           "Terminal=false\n"
           "Categories=Utility;Archiving;Compression;\n"
           "X-GNOME-Autostart-Delay=3\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// Desktop Entry string escapes: \s \r \t \n, and "\x" for any other x.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A trailing lone backslash is kept as it is.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 's' ? ' ' : c == 'r' ? '\r' : c == 't' ? '\t' : c == 'n' ? '\n' : c;
    }
    return out;
}

bool looks_like_appimage(const std::string& path) {
    // A path of fewer than nine characters or without a slash is not taken for an AppImage;
    // otherwise a case-insensitive test accepts a path inside a folder whose name starts with
    // .mount_ or one ending in .appimage.
    if (path.size() <= 8 || path.find('/') == std::string::npos) return false;
    std::string lower = path;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("/.mount_") != std::string::npos || lower.ends_with(".appimage");
}

}  // namespace

bool enabled() {
    const std::string dir = autostart_dir();
    if (dir.empty()) return false;
    struct stat st;
    // lstat, so a symbolic link counts as an existing entry even when its target is gone.
    return ::lstat(entry_path(dir).c_str(), &st) == 0;
}

bool set(bool on, const std::string& args) {
    const std::string dir = autostart_dir();
    if (dir.empty()) return false;
    const std::string file = entry_path(dir);
    if (!on) {
        ::unlink(file.c_str());
        logger::info("Autostart removed");
        return true;
    }
    // Creates each ancestor of dir in turn with mode 0755, starting past the leading slash;
    // failures, including folders that already exist, are ignored here and surface when the file
    // is written.
    for (std::size_t i = 1; i <= dir.size(); ++i)
        if (i == dir.size() || dir[i] == '/') ::mkdir(dir.substr(0, i).c_str(), 0755);
    std::string error;
    const std::string text = entry_text(args);
    // A line break from args, the snap name or the Flatpak id would add lines and change the count
    // of ten, so such an entry is refused rather than written with stray keys.
    if (text.find_first_of("\r") != std::string::npos ||
        std::count(text.begin(), text.end(), '\n') != 10)
        error = "Zeilenumbruch im Befehl";
    else if (integration::write_file_safely(file, text, 0644, &error))
        error.clear();
    if (!error.empty()) {
        logger::error("Autostart not writable: " + file + " (" + error + ")");
        logger::info("Autostart NOT enabled");
        return false;
    }
    logger::info("Autostart enabled");
    return true;
}

std::string command() {
    const std::string dir = autostart_dir();
    if (dir.empty()) return std::string();
    std::ifstream in(entry_path(dir), std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("Exec=")) return line.substr(5);
    return std::string();
}

std::string program_of(const std::string& exec) {
    const std::string v = unescape(exec);
    std::string path;
    if (!v.empty() && v[0] == '"') {
        // Inside quotes a backslash takes the next character literally: the file text "/a\\"b"
        // becomes "/a\"b" after unescape, and this loop yields /a"b. Unquoted, the program is
        // everything before the first space.
        for (std::size_t i = 1; i < v.size() && v[i] != '"'; ++i) {
            if (v[i] == '\\' && i + 1 < v.size()) ++i;
            path += v[i];
        }
    } else {
        path = v.substr(0, v.find(' '));
    }
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        out += path[i];
        // %% collapses to one %; a lone % is kept.
        if (path[i] == '%' && i + 1 < path.size() && path[i + 1] == '%') ++i;
    }
    return out;
}

void repair() {
    if (!enabled()) return;
    if (env("APPIMAGE").empty()) return;
    const std::string old = program_of(command());
    struct stat st;
    // Only an entry whose program looks like an AppImage and no longer exists is rewritten, and
    // only while this run is itself an AppImage; the new entry carries no arguments.
    if (!looks_like_appimage(old) || ::stat(old.c_str(), &st) == 0) return;
    if (set(true, "")) logger::info("Autostart rewritten, its program was gone: " + old);
}

void migrate() { repair(); }

}  // namespace autostart
