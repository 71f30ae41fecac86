#include "packer/extract/tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "packer/common/handles.h"

namespace packer::extract {

std::vector<std::string> names_in(int fd, int* err) {
    std::vector<std::string> names;
    common::Fd copy(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* d = copy.ok() ? ::fdopendir(copy.get()) : nullptr;
    if (!d) {
        *err = errno;
        return names;
    }
    copy.release();  // closed with the folder stream from here on
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
    ::closedir(d);
    return names;
}

namespace {

// Removes the non-folders in `fd` and returns the names of the folders,
// each made enterable and writable for us. Nobody else can swap a name for
// a link between the look and the change: the tree is ours alone.
std::vector<std::string> files_gone_folders_left(int fd, bool* ok) {
    std::vector<std::string> folders;
    int err = 0;
    const std::vector<std::string> names = names_in(fd, &err);
    if (err != 0) {
        *ok = false;
        return folders;
    }
    for (const auto& name : names) {
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) *ok = false;
        } else if (!S_ISDIR(st.st_mode)) {
            if (::unlinkat(fd, name.c_str(), 0) != 0) *ok = false;
        } else if ((st.st_mode & S_IRWXU) != S_IRWXU && ::fchmodat(fd, name.c_str(), S_IRWXU, 0) != 0) {
            *ok = false;
        } else {
            folders.push_back(name);
        }
    }
    return folders;
}

}  // namespace

bool clear_folder(int top) {
    struct Level {
        std::string name;                  // of this folder in the one above
        std::vector<std::string> pending;  // its folders still to clear
    };
    bool ok = true;
    // One descriptor for the folder being cleared; the way back up is
    // "..", which in a tree nobody else changes is the folder we came from.
    common::Fd fd(::openat(top, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.ok()) return false;
    std::vector<Level> levels;
    levels.push_back({"", files_gone_folders_left(fd.get(), &ok)});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.pending.empty()) {
            const std::string name = level.name;
            levels.pop_back();
            if (levels.empty()) break;
            const int up = ::openat(fd.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (up < 0) {
                ok = false;
                break;
            }
            fd = common::Fd(up);
            if (::unlinkat(fd.get(), name.c_str(), AT_REMOVEDIR) != 0) ok = false;
            continue;
        }
        const std::string name = level.pending.back();
        level.pending.pop_back();
        const int child = ::openat(fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            ok = false;
            continue;
        }
        fd = common::Fd(child);
        levels.push_back({name, files_gone_folders_left(fd.get(), &ok)});
    }
    return ok;
}

}  // namespace packer::extract
