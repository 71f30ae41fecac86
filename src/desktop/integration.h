// File-manager context menus and the open-with entry.
#pragma once

#include <string>
#include <vector>

namespace integration {

struct Report {
    bool ok = false;
    std::vector<std::string> files;  // written (install) or removed (uninstall)
    std::string error;               // German reason of a failure, "sandbox" inside a snap/Flatpak
};

// Writes the ten menu files below `home` (empty: the user's home) for the
// program `exe` (empty: this program). Run from the Debian package, the
// open-with entry names no archive types (the package's launcher does). The open-with entry, by which the menus
// count as installed, is written last; on any failure what this call wrote is
// removed again and no temporary file stays behind.
Report install(const std::string& exe, const std::string& home);

// Removes the menu files, including the Nautilus scripts under their names in
// every language and the copies Caja compiled of its extension.
Report uninstall(const std::string& home);

// `s` as one quoted argument of a Desktop Entry Exec key, as written in the
// file (string escapes and "%%" included).
std::string desktop_quote(const std::string& s);

// Writes `text` to `path` through a temporary file in the same folder that is
// written, flushed and closed with every step checked, then renamed over
// `path`. Missing parent folders are created. On failure nothing is left of
// the attempt, an existing `path` is unchanged, and *error holds the reason.
bool write_file_safely(const std::string& path, const std::string& text, unsigned mode, std::string* error);

}  // namespace integration
