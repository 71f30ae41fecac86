/*
 * Places an extraction on disk in three steps that must run in order: open_landing checks the
 * target, makes any missing parent folders (listed in `made`) and makes and holds a private 0700
 * temporary folder; the caller fills that folder; then land either renames it to the target or
 * moves its items up into the existing empty target, while abandon removes it and the folders
 * made. Every step checks by descriptor and inode that the held temporary folder is still the one
 * under `part_name`. No rename here ever replaces an existing name.
 */
#include "packer/extract/place.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "packer/common/errors.h"
#include "packer/extract/tree.h"

namespace packer::extract {

namespace {

// The temporary folder inside an existing target.
constexpr const char* kInsideName = ".hoppelkiste";

std::string sys(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// Always sets the write error key and returns false, so callers can end with `return fail(...)`.
bool fail(std::string* error, std::string* detail, std::string text) {
    *error = err::kWrite;
    *detail = std::move(text);
    return false;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when the folder held by `fd` still carries `name` inside `dir`.
bool still_named(int dir, const std::string& name, int fd) {
    // The name is looked up without following links, so a link or another folder put under that
    // name does not match the held descriptor.
    struct stat by_name {}, held {};
    return ::fstatat(dir, name.c_str(), &by_name, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0 &&
           same_file(by_name, held);
}

// Renames without ever replacing anything. File systems without
// RENAME_NOREPLACE get a check right before a plain rename.
int rename_noreplace(int from_dir, const std::string& from, int to_dir, const std::string& to) {
    if (::renameat2(from_dir, from.c_str(), to_dir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL or ENOSYS means the flag itself is not supported; any other error is final.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat st {};
    // Any existing entry counts as taken, including a link that points nowhere.
    if (::fstatat(to_dir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return ::renameat(from_dir, from.c_str(), to_dir, to.c_str()) == 0 ? 0 : errno;
}

// Moving a folder to another parent needs write permission on it (its ".."
// changes); the archive may have made it read-only.
int move_item(int from_dir, const std::string& name, int to_dir) {
    int err = rename_noreplace(from_dir, name, to_dir, name);
    // Only a permission error is worth a second try.
    if (err != EACCES && err != EPERM) return err;
    struct stat st {};
    if (::fstatat(from_dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return err;
    // Adds owner write and keeps the other mode bits, setuid and sticky included.
    if (::fchmodat(from_dir, name.c_str(), (st.st_mode & 07777) | S_IWUSR, 0) != 0) return err;
    err = rename_noreplace(from_dir, name, to_dir, name);
    ::fchmodat(err == 0 ? to_dir : from_dir, name.c_str(), st.st_mode & 07777, 0);
    return err;
}

// Removes the folders made for the target, innermost first, while empty.
void remove_made(Landing& l) {
    // `made` is outermost first, so going backwards removes inner folders before their parents.
    // Once one removal fails, its parents cannot be empty, so the loop stops. Relative paths
    // resolve against the working folder held at open time.
    for (auto it = l.made.rbegin(); it != l.made.rend(); ++it) {
        if (::unlinkat(l.start ? l.start->get() : AT_FDCWD, it->c_str(), AT_REMOVEDIR) != 0) break;
    }
    l.made.clear();
}

// Creates the missing folders of `path`, remembering the ones made.
bool make_parents(const std::string& path, Landing* l, std::string* error, std::string* detail) {
    // Example: "a/b/c" tries mkdir on "a", "a/b" and "a/b/c"; only those it really creates are
    // recorded, and existing ones (EEXIST) are passed over.
    std::size_t pos = 0;
    while (pos < path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        const std::string prefix = path.substr(0, end);
        pos = end + 1;
        // For "/x" the first piece ends at 0 and is the root; for "a//b" the prefix "a/" is
        // skipped.
        if (end == 0 || prefix.back() == '/') continue;  // the root, or a doubled slash
        if (::mkdir(prefix.c_str(), 0777) == 0) {
            l->made.push_back(prefix);
        } else if (errno != EEXIST) {
            return fail(error, detail, sys(prefix, errno));
        }
    }
    return true;
}

// Makes and opens the temporary folder inside `parent`: 0700 and empty, and
// the very folder just made (not something swapped in under its name).
bool make_part(const std::string& base, Landing* l, std::string* error, std::string* detail) {
    const int dir = l->parent->get();
    std::string stem = base;
    // Tries base.part, then base.1.part up to base.999.part. A name too long for the file system
    // restarts the count with the short stem; i = -1 becomes 0 after the increment.
    for (int i = 0; i < 1000; ++i) {
        const std::string name = i == 0 ? stem + ".part" : stem + "." + std::to_string(i) + ".part";
        if (::mkdirat(dir, name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            if (errno == ENAMETOOLONG && stem != kInsideName) {
                stem = kInsideName;
                i = -1;
                continue;
            }
            return fail(error, detail, sys(name, errno));
        }
        // O_NOFOLLOW keeps a link placed under the name from being opened.
        const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return fail(error, detail, sys(name, errno));
        l->part.emplace(fd);
        struct stat st {};
        // A folder made by mkdirat with 0700 can only carry fewer bits, so an owner other than us
        // or any group or other bit means the name now holds something else.
        if (!still_named(dir, name, fd) || ::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() ||
            (st.st_mode & 077) != 0) {
            // Closes the descriptor only; a folder that is not ours is not removed.
            l->part.reset();  // not ours: leave it alone
            return fail(error, detail, name + ": Ordner wurde ausgetauscht");
        }
        // The umask may have taken owner bits away from 0700; the folder is removed again if they
        // cannot be restored.
        if (::fchmod(fd, 0700) != 0) {
            const int err = errno;
            ::unlinkat(dir, name.c_str(), AT_REMOVEDIR);
            l->part.reset();
            return fail(error, detail, sys(name, err));
        }
        l->part_name = name;
        return true;
    }
    // Reached only when all 1000 names of a stem are taken.
    return fail(error, detail, l->target + ": kein freier Name fuer den temporaeren Ordner");
}

// This thread's umask, read without changing it (umask() can only be read
// by setting it, which other threads would notice).
mode_t current_umask() {
    // Reads the "Umask:" line from procfs, per thread first, then for the process.
    std::FILE* f = std::fopen("/proc/thread-self/status", "re");
    if (!f) f = std::fopen("/proc/self/status", "re");
    if (f) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found) return static_cast<mode_t>(mask & 0777);
    }
    // Without procfs, the mask is read by setting and restoring it, which briefly changes it for
    // every thread.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// A lone "/" is kept: "///" becomes "/", "out//" becomes "out".
std::string without_trailing_slashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

bool open_landing(const std::string& given, Landing* l, std::string* error, std::string* detail) {
    const std::string target = without_trailing_slashes(given);
    // The untrimmed name is kept for messages only.
    l->target = given;
    if (target.empty()) return fail(error, detail, "Ziel fehlt");
    // An O_PATH handle of the working folder, so relative paths in `made` can still be removed
    // later through it.
    const int here = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (here < 0) return fail(error, detail, sys(".", errno));
    l->start.emplace(here);

    struct stat st {};
    // stat follows links, so a link to a folder counts as an existing target; target_name stays
    // empty and land moves items up into it.
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return fail(error, detail, "Ziel ist kein Ordner: " + given);
        const int fd = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return fail(error, detail, sys(given, errno));
        l->parent.emplace(fd);
        int err = 0;
        const bool empty = names_in(fd, &err).empty();
        if (err != 0) return fail(error, detail, sys(given, err));
        if (!empty) return fail(error, detail, "Ziel ist nicht leer: " + given);
        // The temporary folder then sits inside the target itself.
        return make_part(kInsideName, l, error, detail);
    }
    if (errno != ENOENT) return fail(error, detail, sys(given, errno));
    // stat said missing but lstat finds something: a link whose end is missing, refused as not a
    // folder.
    if (::lstat(target.c_str(), &st) == 0) return fail(error, detail, "Ziel ist kein Ordner: " + given);

    const std::size_t slash = target.rfind('/');
    // Examples: "out/new" gives "out" and "new", "new" gives "." and "new", "/new" gives "/" and
    // "new".
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
    // Trailing "." or ".." as in "x/.." cannot name a new folder and is reported as missing.
    if (leaf == "." || leaf == "..") return fail(error, detail, sys(given, ENOENT));
    if (!make_parents(parent, l, error, detail)) {
        remove_made(*l);
        return false;
    }
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        remove_made(*l);
        return fail(error, detail, sys(parent, err));
    }
    l->parent.emplace(fd);
    l->target_name = leaf;
    // The temporary folder is made next to the target as leaf.part, so the final step is one
    // rename in the same folder.
    if (!make_part(leaf, l, error, detail)) {
        remove_made(*l);
        return false;
    }
    return true;
}

// Requires a successful open_landing: `parent` and `part` must both be held.
bool land(Landing& l, std::string* detail) {
    const int dir = l.parent->get();
    const int part = l.part->get();
    if (!still_named(dir, l.part_name, part)) {
        *detail = l.part_name + ": Ordner wurde ausgetauscht";
        return false;
    }
    if (!l.target_name.empty()) {
        // Gives the permissions mkdir would have given; with umask 022 this is 0755.
        if (::fchmod(part, 0777 & ~current_umask()) != 0) {
            *detail = sys(l.target, errno);
            return false;
        }
        const int err = rename_noreplace(dir, l.part_name, dir, l.target_name);
        if (err == 0) return true;
        ::fchmod(part, 0700);
        *detail = err == EEXIST || err == ENOTEMPTY ? "Ziel ist nicht leer: " + l.target : sys(l.target, err);
        return false;
    }

    // Filling an existing folder: move every item up, then drop the
    // temporary folder. An item named like it needs that name free first.
    int err = 0;
    const std::vector<std::string> items = names_in(part, &err);
    if (err != 0) {
        *detail = sys(l.part_name, err);
        return false;
    }
    for (const auto& item : items) {
        // An extracted item named like the temporary folder could not move up, so the temporary
        // folder is renamed to .hoppelkiste.N.part first; a successful rename changes `part_name`
        // and ends the inner loop.
        if (item != l.part_name) continue;
        for (int i = 1; i < 1000 && item == l.part_name; ++i) {
            const std::string other = std::string(kInsideName) + "." + std::to_string(i) + ".part";
            if (rename_noreplace(dir, l.part_name, dir, other) == 0) l.part_name = other;
        }
        if (item == l.part_name) {
            *detail = l.target + ": kein freier Name fuer den temporaeren Ordner";
            return false;
        }
    }
    std::vector<std::string> moved;
    for (const auto& item : items) {
        err = move_item(part, item, dir);
        if (err != 0) {
            // Items already moved go back so the target is as it was; errors of this rollback are
            // not reported.
            for (const auto& back : moved) move_item(dir, back, part);
            *detail = err == EEXIST || err == ENOTEMPTY ? "Ziel ist nicht leer: " + l.target + "/" + item
                                                       : sys(l.target + "/" + item, err);
            return false;
        }
        moved.push_back(item);
    }
    ::unlinkat(dir, l.part_name.c_str(), AT_REMOVEDIR);
    l.part.reset();
    return true;
}

void abandon(Landing& l) {
    if (l.part && l.parent) {
        // Contents go first because AT_REMOVEDIR removes only empty folders.
        clear_folder(l.part->get());
        // The folder is removed only if its name still refers to the held one; after a successful
        // land `part` is already gone and nothing is removed here.
        if (still_named(l.parent->get(), l.part_name, l.part->get()))
            ::unlinkat(l.parent->get(), l.part_name.c_str(), AT_REMOVEDIR);
    }
    l.part.reset();
    l.parent.reset();
    remove_made(l);
}

}  // namespace packer::extract
