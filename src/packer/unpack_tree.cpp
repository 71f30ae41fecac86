#include "packer/unpack_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace packer {

namespace {

std::vector<std::string> names_here(bool* ok) {
    std::vector<std::string> names;
    DIR* d = ::opendir(".");
    if (!d) {
        *ok = false;
        return names;
    }
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(d);
    return names;
}

// Steps into the folder `name` of the working folder, refusing links.
bool enter(const std::string& name, const struct stat& seen) {
    const int fd = ::openat(AT_FDCWD, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool same = ::fstat(fd, &st) == 0 && st.st_dev == seen.st_dev && st.st_ino == seen.st_ino;
    const bool in = same && ::fchdir(fd) == 0;
    ::close(fd);
    return in;
}

// One folder level. Walking by the working folder keeps a single
// descriptor open however deep the tree goes.
bool clear_here() {
    bool ok = true;
    for (const std::string& name : names_here(&ok)) {
        struct stat st {};
        if (::fstatat(AT_FDCWD, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) ok = false;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            if (::unlinkat(AT_FDCWD, name.c_str(), 0) != 0) ok = false;
            continue;
        }
        // Nobody else can swap `name` for a link between the look and the
        // change: the tree is below a folder only we may enter.
        if ((st.st_mode & S_IRWXU) != S_IRWXU && ::fchmodat(AT_FDCWD, name.c_str(), S_IRWXU, 0) != 0) {
            ok = false;
            continue;
        }
        if (!enter(name, st)) {
            ok = false;
            continue;
        }
        ok = clear_here() && ok;
        if (::chdir("..") != 0) return false;
        if (::unlinkat(AT_FDCWD, name.c_str(), AT_REMOVEDIR) != 0) ok = false;
    }
    return ok;
}

}  // namespace

bool clear_working_folder() { return clear_here(); }

}  // namespace packer
