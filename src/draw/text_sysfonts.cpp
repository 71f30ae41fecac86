/*
 * Finds installed font files that could supply glyphs the embedded fonts lack. scan calls walk on
 * each root, and walk descends through sub-folders, passing each regular file's name to classify
 * and collecting the full path into a first or second list. scan then sorts each list and appends
 * the second after the first. default_dirs supplies the usual roots.
 */
#include "draw/text_sysfonts.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace text::sysfonts {
namespace {

// Checked before "Noto", so "NotoSansCJK-Regular.otf" is class 1, not 2; the dot in "DejaVuSans."
// matches "DejaVuSans.ttf" but not "DejaVuSansMono.ttf".
const char* const kBroad[] = {"CJK", "DroidSansFallback", "wqy", "Symbols", "DejaVuSans."};

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// One folder; a folder that cannot be read is left out without stopping the
// walk. Symbolic links to folders are not followed, so a loop cannot form.
void walk(const fs::path& dir, std::vector<std::string>& first, std::vector<std::string>& second,
          int depth) {
    // Caps recursion at 32 levels below the root.
    if (depth > 32) return;
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    if (ec) return;
    // increment(ec) reports failures through ec instead of throwing.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        std::error_code type_ec;
        const fs::file_status st = it->symlink_status(type_ec);
        if (type_ec) continue;
        if (fs::is_directory(st)) {
            walk(it->path(), first, second, depth + 1);
            continue;
        }
        if (!it->is_regular_file(type_ec) || type_ec) continue;  // follows links to files
        switch (classify(it->path().filename().string())) {
            case 1: first.push_back(it->path().string()); break;
            case 2: second.push_back(it->path().string()); break;
            default: break;
        }
    }
}

}  // namespace

std::vector<std::string> default_dirs() {
    std::vector<std::string> dirs = {"/usr/share/fonts", "/usr/local/share/fonts"};
    if (const char* home = std::getenv("HOME")) dirs.push_back(std::string(home) + "/.local/share/fonts");
    return dirs;
}

int classify(const std::string& name) {
    // Rejects names too short to hold anything besides the four-character extension.
    if (name.size() <= 4) return 0;
    if (!name.ends_with(".ttf") && !name.ends_with(".otf") && !name.ends_with(".ttc")) return 0;
    if (contains(name, "Bold") || contains(name, "Italic")) return 0;
    for (const char* part : kBroad) {
        if (contains(name, part)) return 1;
    }
    return contains(name, "Noto") ? 2 : 0;
}

std::vector<std::string> scan(const std::vector<std::string>& dirs) {
    std::vector<std::string> first, second;
    for (const std::string& dir : dirs) walk(dir, first, second, 0);
    // Sorting makes the order independent of directory iteration order.
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

}  // namespace text::sysfonts
