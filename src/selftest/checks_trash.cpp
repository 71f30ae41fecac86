/*
 * Checks that the trash refuses "/" and the home folder, then moves the sources of papierkorb.zip
 * only after confirming that the archive holds all their bytes and that HOME, XDG_DATA_HOME and
 * the home folder lie inside scratch. The moved files are then looked for under
 * $XDG_DATA_HOME/Trash/files with their sizes.
 */
#include "selftest/checks_trash.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "desktop/trash.h"
#include "packer/listing.h"
#include "selftest/check.h"
#include "store/paths.h"

namespace fs = std::filesystem;

namespace selftest {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    // An unset variable becomes "", which inside() rejects.
    return v ? v : "";
}

// True when `path` lies below `root` (both taken lexically).
bool inside(const std::string& path, const std::string& root) {
    if (path.empty() || root.empty()) return false;
    const fs::path p = fs::path(path).lexically_normal();
    const fs::path rel = p.lexically_relative(fs::path(root).lexically_normal());
    // Purely lexical, no links resolved, and relative paths are rejected. "." means path equals
    // root and a leading ".." means outside: /s/home under /s gives "home" and passes, /s/../x
    // gives "../x" and fails.
    return p.is_absolute() && !rel.empty() && *rel.begin() != ".." && rel != ".";
}

// Regular files and their bytes below the given inputs.
void count_files(const std::vector<std::string>& inputs, std::uint64_t* bytes, std::int32_t* files) {
    *bytes = 0;
    *files = 0;
    std::error_code ec;
    auto add = [&](const fs::directory_entry& e) {
        // Links are skipped even when they point at regular files, so no link target adds bytes.
        if (!e.is_regular_file(ec) || e.is_symlink(ec)) return;
        *bytes += e.file_size(ec);
        ++*files;
    };
    for (const auto& in : inputs) {
        const fs::directory_entry top(in, ec);
        add(top);
        // A top input that is a link to a folder is neither counted nor walked.
        if (!top.is_directory(ec) || top.is_symlink(ec)) continue;
        for (auto it = fs::recursive_directory_iterator(in, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            add(*it);
    }
}

// Moves the inputs to the trash, but only when GIO's trash lies inside the
// scratch folder and the archive holds every byte of them. "" on success.
std::string move_verified(const std::string& scratch, const std::string& archive,
                          const std::vector<std::string>& inputs) {
    if (!inside(env("HOME"), scratch) || !inside(env("XDG_DATA_HOME"), scratch) ||
        !inside(paths::home_dir(), scratch))
        return "Heimat- oder Datenordner ausserhalb des Testordners";
    std::uint64_t bytes = 0;
    std::int32_t files = 0;
    count_files(inputs, &bytes, &files);
    std::string msg;
    // No files at all counts as failure; verify gets the expected byte and file totals to compare
    // with the archive.
    if (files == 0 || !packer::verify(archive, "", bytes, files, &msg, nullptr))
        return "Archiv nicht bestaetigt: " + msg;
    for (const auto& in : inputs) {
        std::string error;
        // Stops at the first failed move; inputs moved before it stay in the trash.
        if (!trash::move(in, &error)) return error.empty() ? "unbekannt" : error;
    }
    return std::string();
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::uint64_t size_of(const std::string& path) {
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    return ec ? 0 : n;
}

}  // namespace

void run_trash_checks(const std::string& scratch) {
    const std::string home = paths::home_dir();
    check(!trash::allowed("/") && !home.empty() && !trash::allowed(home), "Papierkorb: / und Heimatordner gesperrt");

    const std::string q = scratch + "/papierkorb-quelle";
    const std::string error = move_verified(scratch, scratch + "/papierkorb.zip", {q + "/ordner", q + "/b.bin"});
    const std::string files = env("XDG_DATA_HOME") + "/Trash/files";
    const bool ok = error.empty() && !exists(q + "/ordner") && !exists(q + "/b.bin") &&
                    size_of(files + "/ordner/a.txt") == 200000 && size_of(files + "/b.bin") == 123457;
    check(ok, "Originale im Papierkorb des Tests (" + error + ")");
}

}  // namespace selftest
