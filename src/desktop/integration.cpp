/*
 * Installs and removes file-manager integration under the home's .local/share: an open-with
 * desktop entry that doubles as the installed marker, a Caja Python extension, Nemo actions, KDE
 * service menus and Nautilus scripts, each calling the program path in that format's own quoting.
 * install builds all ten texts, writes them one by one through write_file_safely (temporary file,
 * fsync, rename) with the marker last, and on the first failure deletes what it wrote. uninstall
 * deletes every name these files can have in any UI language, plus Caja's compiled copies.
 * desktop_quote and write_file_safely are also used for the autostart entry.
 */
#include "desktop/integration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "i18n/i18n.h"
#include "store/paths.h"

namespace fs = std::filesystem;

namespace integration {

namespace {

// The archive types the open-with entry and the KDE extract menu offer themselves for.
const char* const kMime[] = {
    "application/zip",
    "application/x-7z-compressed",
    "application/x-tar",
    "application/x-compressed-tar",
    "application/x-xz-compressed-tar",
    "application/x-bzip-compressed-tar",
    "application/x-bzip2-compressed-tar",
    "application/x-zstd-compressed-tar",
    "application/x-lz4-compressed-tar",
};

// File name endings for Nemo's Extensions key and Caja's endswith test; compound endings such as
// tar.gz are listed whole.
const char* const kExt[] = {"zip", "7z", "tar", "tar.gz", "tgz", "tar.xz", "txz",
                            "tar.bz2", "tbz", "tbz2", "tar.zst", "tzst", "tar.lz4"};

// Must match the number of paths from all_files and of texts built in install.
constexpr int kFileCount = 10;
constexpr int kMarker = 0;  // the open-with entry: its presence means "installed"

// POSIX single quoting: each ' becomes '\'' so it's turns into 'it'\''s'.
std::string sh_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// Python literal: backslash and quote get a backslash, CR and LF become \r and \n escapes, so a
// path cannot end the string early.
std::string py_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else {
            if (c == '\\' || c == '\'') out += '\\';
            out += c;
        }
    }
    return out + "'";
}

// Joined with ';' but without a trailing one; the callers add the last ';'.
std::string mime_list() {
    std::string out;
    for (const char* m : kMime) {
        if (!out.empty()) out += ';';
        out += m;
    }
    return out;
}

// Every ending is followed by ';', including the last.
std::string ext_list() {
    std::string out;
    for (const char* e : kExt) out += std::string(e) + ";";
    return out;
}

// Each ending with its dot and a trailing comma, which a Python tuple accepts; str.endswith takes
// the tuple as it is.
std::string py_ext_tuple() {
    std::string out;
    for (const char* e : kExt) out += "'." + std::string(e) + "', ";
    return out;
}

std::string self_path() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // With /proc/self/exe unreadable the bare program name is returned instead.
    if (n <= 0) return "Hoppelkiste";
    return std::string(buf, static_cast<std::size_t>(n));
}

// An explicit exe wins, then the AppImage file from APPIMAGE, then the running executable.
std::string program_path(const std::string& exe) {
    if (!exe.empty()) return exe;
    if (const char* app = std::getenv("APPIMAGE")) return app;
    return self_path();
}

// The ten files in writing order of the table; the Nautilus script names follow
// the current UI language.
std::vector<std::string> all_files(const std::string& home) {
    // Index 0 is the marker and indices 1 to 9 match text[] in install; the last three names come
    // from translations, so these paths change with the UI language.
    const std::string share = home + "/.local/share/";
    const std::string nemo = share + "nemo/actions/hoppelkiste";
    const std::string kde = share + "kio/servicemenus/hoppelkiste";
    const std::string scripts = share + "nautilus/scripts/";
    return {
        share + "applications/hoppelkiste-open.desktop",
        share + "caja-python/extensions/hoppelkiste.py",
        nemo + "-pack.nemo_action",
        nemo + "-extract-here.nemo_action",
        nemo + "-extract-to.nemo_action",
        kde + "-pack.desktop",
        kde + "-extract.desktop",
        scripts + i18n::T("menu.pack"),
        scripts + i18n::T("menu.extract_here"),
        scripts + i18n::T("menu.extract_to"),
    };
}

// With `opener` false the entry only marks the menus as installed: the Debian
// package's own launcher already opens archives, and a second opener would
// show the program twice under "Open with".
std::string open_entry(const std::string& q, bool opener) {
    // Exec passes the quoted path with --open %f, one file per launch; NoDisplay keeps the entry
    // out of application menus.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Hoppelkiste\n"
           "Comment=" + std::string(i18n::T("menu.open")) + "\n"
           "Exec=" + q + " --open %f\n"
           "Icon=package-x-generic\n"
           "NoDisplay=true\n"
           "Terminal=false\n"
           + (opener ? "MimeType=" + mime_list() + ";\n" : std::string()) +
           "StartupWMClass=hoppelkiste\n";
}

// The program path sits in the script as a Python literal, not desktop-quoted. Packing is offered
// for any selection with local paths, extracting only when every selected path is an existing file
// with a listed ending; a file without a local path gives no items at all.
std::string caja_extension(const std::string& p) {
    return "# Hoppelkiste \xE2\x80\x94 Kontextmenue fuer Caja (angelegt von Hoppelkiste --integrate)\n"
           "import os, subprocess\n"
           "import gi\n"
           "gi.require_version('Caja', '2.0')\n"
           "from gi.repository import Caja, GObject\n"
           "\n"
           "EXE = " + py_quote(p) + "\n"
           "ARCH = (" + py_ext_tuple() + ")\n"
           "\n"
           "def _paths(files):\n"
           "    out = []\n"
           "    for f in files:\n"
           "        loc = f.get_location()\n"
           "        p = loc.get_path() if loc is not None else None\n"
           "        if not p:\n"
           "            return []\n"
           "        out.append(p)\n"
           "    return out\n"
           "\n"
           "def _run(arg, paths):\n"
           "    try:\n"
           "        subprocess.Popen([EXE, arg] + paths, cwd=os.path.expanduser('~'), start_new_session=True,\n"
           "                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)\n"
           "    except OSError:\n"
           "        pass\n"
           "\n"
           "class HoppsaMenu(GObject.GObject, Caja.MenuProvider):\n"
           "    def get_file_items(self, window, files):\n"
           "        paths = _paths(files)\n"
           "        if not paths:\n"
           "            return []\n"
           "        items = []\n"
           "        it = Caja.MenuItem(name='Hoppsa::pack', label=" + py_quote(i18n::T("menu.pack")) +
           ", tip='', icon='package-x-generic')\n"
           "        it.connect('activate', lambda *_: _run('--pack-dialog', paths))\n"
           "        items.append(it)\n"
           "        if all(p.lower().endswith(ARCH) and os.path.isfile(p) for p in paths):\n"
           "            a = Caja.MenuItem(name='Hoppsa::here', label=" + py_quote(i18n::T("menu.extract_here")) +
           ", tip='', icon='package-x-generic')\n"
           "            a.connect('activate', lambda *_: _run('--extract-here', paths))\n"
           "            items.append(a)\n"
           "            b = Caja.MenuItem(name='Hoppsa::to', label=" + py_quote(i18n::T("menu.extract_to")) +
           ", tip='', icon='package-x-generic')\n"
           "            b.connect('activate', lambda *_: _run('--extract-to', paths))\n"
           "            items.append(b)\n"
           "        return items\n";
}

// Extensions is any; for packing and the list of endings for extracting; %F passes all selected
// files.
std::string nemo_action(const char* key, const std::string& q, const char* option, const std::string& exts) {
    const std::string x = i18n::T(key);
    return "[Nemo Action]\n"
           "Name=" + x + "\n"
           "Comment=" + x + "\n"
           "Exec=" + q + " " + option + " %F\n"
           "Icon-Name=package-x-generic\n"
           "Selection=notnone\n"
           "Extensions=" + exts + "\n";
}

// Offered for all files and folders, with a single pack action.
std::string kde_pack(const std::string& q) {
    return "[Desktop Entry]\n"
           "Type=Service\n"
           "MimeType=all/allfiles;inode/directory;\n"
           "Actions=pack;\n"
           "\n"
           "[Desktop Action pack]\n"
           "Name=" + std::string(i18n::T("menu.pack")) + "\n"
           "Icon=package-x-generic\n"
           "Exec=" + q + " --pack-dialog %F\n";
}

std::string kde_extract(const std::string& q) {
    return "[Desktop Entry]\n"
           "Type=Service\n"
           "MimeType=" + mime_list() + ";\n"
           "Actions=here;to;\n"
           "\n"
           "[Desktop Action here]\n"
           "Name=" + std::string(i18n::T("menu.extract_here")) + "\n"
           "Icon=package-x-generic\n"
           "Exec=" + q + " --extract-here %F\n"
           "\n"
           "[Desktop Action to]\n"
           "Name=" + std::string(i18n::T("menu.extract_to")) + "\n"
           "Icon=package-x-generic\n"
           "Exec=" + q + " --extract-to %F\n";
}

// The script passes its own arguments on unchanged with "$@", so the selection reaches the program
// as separate arguments.
std::string nautilus_script(const std::string& p, const char* option) {
    return "#!/bin/sh\nexec " + sh_quote(p) + " " + option + " \"$@\"\n";
}

// The home folder to write into, or "" with *error set.
std::string home_folder(const std::string& home, std::string* error) {
    // An empty argument means the home from paths; a relative result is refused, so nothing lands
    // under the working directory.
    const std::string h = home.empty() ? paths::home_dir() : home;
    if (h.empty() || h[0] != '/') {
        *error = "kein Heimatordner bekannt (HOME leer oder kein absoluter Pfad)";
        return std::string();
    }
    return h;
}

// Caja compiles the extension it loads into __pycache__/hoppelkiste.<tag>.pyc;
// those copies go with it (other extensions' files stay), and so does the
// folder when nothing else is left in it.
void remove_compiled(const std::string& extension, std::vector<std::string>* removed) {
    const fs::path cache = fs::path(extension).parent_path() / "__pycache__";
    const std::string stem = fs::path(extension).stem().string() + ".";
    std::error_code ec;
    std::vector<fs::path> ours;
    // Errors end the scan quietly, so a missing __pycache__ removes nothing. A name counts as ours
    // when it starts with the stem and a dot, ends in .pyc, and has something in between.
    for (fs::directory_iterator it(cache, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > stem.size() + 4 && name.compare(0, stem.size(), stem) == 0 &&
            name.compare(name.size() - 4, 4, ".pyc") == 0)
            ours.push_back(it->path());
    }
    // Sorted so the report lists removed files in a stable order.
    std::sort(ours.begin(), ours.end());
    for (const auto& f : ours)
        if (fs::remove(f, ec)) removed->push_back(f.string());
    if (fs::is_empty(cache, ec) && !ec) fs::remove(cache, ec);
}

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // Interrupted writes are retried; a write of zero bytes counts as failure, so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string desktop_quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '$' || c == '`') out += "\\\\";
        if (c == '\\') out += "\\\\\\\\";
        else if (c == '%') out += "%%";
        else if (c == '\t') out += "\\t";  // control characters only as string escapes
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out + "\"";
}

// Writes to a hidden temporary file beside the target and renames it over the target only after
// the data is synced, so the target holds either its old content or the whole new text.
bool write_file_safely(const std::string& path, const std::string& text, unsigned mode, std::string* error) {
    const fs::path target(path);
    std::error_code dir_ec;
    fs::create_directories(target.parent_path(), dir_ec);

    std::string tmp = target.parent_path().string();
    tmp.append("/.").append(target.filename().string()).append(".XXXXXX");
    const int fd = mkstemp(tmp.data());
    if (fd < 0) {
        *error = "kann nicht schreiben: " + path + " (" + (dir_ec ? dir_ec.message() : std::strerror(errno)) + ")";
        return false;
    }
    const char* step = nullptr;
    int err = 0;
    // mkstemp creates the file with mode 0600, so the wanted mode is set explicitly. Only the
    // first failing step is kept with its errno; a close failure counts only when nothing failed
    // before it.
    if (fchmod(fd, static_cast<mode_t>(mode)) != 0) step = "Rechte setzen", err = errno;
    else if (!write_all(fd, text)) step = "Schreibfehler", err = errno;
    else if (fsync(fd) != 0) step = "Schreibfehler", err = errno;
    if (::close(fd) != 0 && !step) step = "Schreibfehler", err = errno;
    if (!step && std::rename(tmp.c_str(), path.c_str()) != 0) step = "kann nicht umbenennen", err = errno;
    // On any failure the temporary file is unlinked and the target left as it was; an errno of 0
    // is reported as EIO.
    if (!step) return true;
    ::unlink(tmp.c_str());
    *error = std::string(step) + ": " + path + " (" + std::strerror(err ? err : EIO) + ")";
    return false;
}

Report install(const std::string& exe, const std::string& home) {
    Report r;
    // Inside a sandbox nothing is written unless the caller names the home folder.
    if (paths::is_sandboxed() && home.empty()) {
        r.error = "sandbox";
        return r;
    }
    const std::string p = program_path(exe);
    // Rejects DEL and control characters other than tab, LF and CR.
    if (std::any_of(p.begin(), p.end(), [](char c) {
            return (c > 0 && c < 32 && c != '\t' && c != '\n' && c != '\r') || c == 127;
        })) {
        r.error = "Programmpfad mit Steuerzeichen kann nicht eingetragen werden: " + p;
        return r;
    }
    const std::string h = home_folder(home, &r.error);
    if (h.empty()) return r;

    const std::vector<std::string> path = all_files(h);
    const std::string q = desktop_quote(p);
    const std::string exts = ext_list();
    // The open-with entry leaves out MimeType only when no exe was given and the package kind is
    // deb.
    const std::string text[kFileCount] = {
        open_entry(q, !(exe.empty() && std::strcmp(paths::package_kind(), "deb") == 0)),
        caja_extension(p),
        nemo_action("menu.pack", q, "--pack-dialog", "any;"),
        nemo_action("menu.extract_here", q, "--extract-here", exts),
        nemo_action("menu.extract_to", q, "--extract-to", exts),
        kde_pack(q),
        kde_extract(q),
        nautilus_script(p, "--pack-dialog"),
        nautilus_script(p, "--extract-here"),
        nautilus_script(p, "--extract-to"),
    };

    // The marker goes last, so the menus never count as installed while a
    // file is missing.
    const int order[kFileCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9, kMarker};
    for (int i : order) {
        // Indices 5 to 9, the KDE service menus and the Nautilus scripts, are made executable; the
        // rest get 0644.
        const unsigned mode = i >= 5 ? 0755 : 0644;
        std::string error;
        if (write_file_safely(path[i], text[i], mode, &error)) {
            r.files.push_back(path[i]);
            continue;
        }
        // Take back what this call wrote. Those files may have replaced an
        // earlier installation's, which is then incomplete: drop its marker too.
        std::error_code ec;
        for (const auto& f : r.files) fs::remove(f, ec);
        // When nothing had been written yet, an earlier installation is left untouched and keeps
        // its marker.
        if (!r.files.empty()) fs::remove(path[kMarker], ec);
        r.files.clear();
        r.error = error;
        return r;
    }
    r.ok = true;
    return r;
}

Report uninstall(const std::string& home) {
    Report r;
    const std::string h = home_folder(home, &r.error);
    if (h.empty()) return r;

    const std::string active = i18n::language();
    std::vector<std::string> found;
    // Script names differ per language, so the names for every language are collected without
    // duplicates by switching the active language in turn; the user's language is set back
    // afterwards.
    for (int i = 0; i < i18n::count(); ++i) {
        i18n::set_language(i18n::code_at(i));
        for (auto& f : all_files(h))
            if (std::find(found.begin(), found.end(), f) == found.end()) found.push_back(std::move(f));
    }
    i18n::set_language(active);

    for (const auto& f : found) {
        std::error_code ec;
        // Files already absent are skipped without error; only removed ones are reported, and the
        // result is ok even when nothing was found.
        if (fs::remove(f, ec)) r.files.push_back(f);
    }
    // Index 1 is the Caja extension; its compiled copies go too, and their cache folder when it
    // ends up empty.
    remove_compiled(all_files(h)[1], &r.files);
    r.ok = true;
    return r;
}

}  // namespace integration
