/*
 * Decides whether an archive entry name may be written below the extraction folder and rebuilds it
 * as a clean relative path: names starting with a slash, a backslash or a drive are refused, and
 * the rest is split on '/', dropping empty and "." pieces and refusing ".." and overlong pieces.
 */
#include "packer/extract/names.h"

#include <climits>

namespace packer::extract {

namespace {

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool drive_prefix(const std::string& name) {
    if (name.size() < 2 || !ascii_letter(name[0]) || name[1] != ':') return false;
    return name.size() == 2 || name[2] == '/' || name[2] == '\\';
}

bool relative_name(const std::string& name, std::string* out, std::string* why) {
    out->clear();
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) {
        *why = "absoluter Pfad nicht entpackt";
        return false;
    }
    if (drive_prefix(name)) {
        *why = "Pfad mit Laufwerk nicht entpackt";
        return false;
    }
    std::size_t start = 0;
    // Using <= lets the piece after the last slash be handled too. Example: "a//./b/" yields "a",
    // "", ".", "b", "", and out becomes "a/b". Backslashes stay inside a piece.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            *why = "Pfad mit '..' nicht entpackt";
            return false;
        }
        if (part.size() > NAME_MAX) {
            *why = "Name zu lang fuer das Dateisystem";
            return false;
        }
        if (!out->empty()) *out += '/';
        *out += part;
    }
    return true;
}

}  // namespace packer::extract
