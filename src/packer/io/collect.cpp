/*
 * Walks the inputs to be packed into a flat list of Items and maps a format and strength to a
 * compression level. exclusions_for builds the set of paths to skip: the output, its ".part" name
 * and, for split output, the numbered volumes. collect starts walk, which lstats each path and
 * appends its Item. For a folder, walk then lists the children, sorts them and recurses, so a
 * folder always precedes its contents. Entry names grow as the parent's name plus "/child". A set
 * cancel flag makes walk return true without adding more, leaving the list partial.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <filesystem>

#include "packer/io/collect.h"
#include "packer/io/sink.h"

namespace fs = std::filesystem;

namespace packer::io {

namespace {

// Lexical only, so symbolic links are not resolved: "./a/../x.zip" in /w becomes "/w/x.zip". If
// the absolute form cannot be built, the path is used as given.
std::string normal_form(const std::string& path) {
    std::error_code ec;
    const fs::path abs = fs::absolute(path, ec);
    return ec ? path : abs.lexically_normal().string();
}

}  // namespace

void Exclusions::add(const std::string& path) {
    raw_.insert(path);
    // Both spellings are kept so contains can match either one.
    normal_.insert(normal_form(path));
}

// The plain text comparison catches the usual case; the normalised one also
// catches the same file spelled differently (relative, "./", "a/../").
bool Exclusions::contains(const std::string& path) const {
    return raw_.count(path) > 0 || normal_.count(normal_form(path)) > 0;
}

Exclusions exclusions_for(const std::string& output, std::uint64_t split_bytes) {
    Exclusions ex;
    ex.add(output);
    ex.add(output + ".part");
    if (split_bytes != 0) {
        // Volumes 001 to 003 are always excluded. After that the loop continues until the first
        // volume that is missing, including that one: with x.zip.001 to .005 on disk, 001 to 006
        // are added. symlink_status counts a dangling link as present.
        for (int n = 1; n <= 999; ++n) {
            const std::string part = part_name(output, n);
            ex.add(part);
            ex.add(part + ".part");
            std::error_code ec;
            if (n >= 3 && !fs::exists(fs::symlink_status(part, ec))) break;
        }
    }
    return ex;
}

namespace {

bool walk(const std::string& src, const std::string& name, bool top, std::vector<Item>& items,
          const Exclusions& exclude, Progress& progress, std::string* detail) {
    // Cancel is not an error: the walk just stops adding.
    if (progress.cancel.load()) return true;
    // The exclusion check comes before lstat, so an excluded path never fails the walk, even when
    // it does not exist.
    if (exclude.contains(src)) return true;
    struct stat ls {};
    // lstat describes a symbolic link itself and never its target.
    if (::lstat(src.c_str(), &ls) != 0) {
        // Only a missing top-level input is an error.
        if (errno == ENOENT && !top) return true;  // removed while its folder was walked
        if (detail) *detail = src + ": " + std::strerror(errno);
        return false;
    }

    Item item;
    item.src = src;
    item.name = name;
    item.is_file = S_ISREG(ls.st_mode);
    item.is_dir = S_ISDIR(ls.st_mode);
    item.is_link = S_ISLNK(ls.st_mode);
    // Folders and links keep size 0.
    if (item.is_file) item.size = static_cast<std::uint64_t>(ls.st_size);
    item.mtime = static_cast<std::int64_t>(ls.st_mtime);
    item.mode = static_cast<std::uint32_t>(ls.st_mode);
    // is_dir is copied first because item is moved into the list on the next line.
    const bool is_dir = item.is_dir;
    items.push_back(std::move(item));
    if (!is_dir) return true;

    // A folder whose contents cannot be listed would be packed empty.
    std::vector<std::string> children;
    DIR* dir = ::opendir(src.c_str());
    if (!dir) {
        if (detail) *detail = src + ": " + std::strerror(errno);
        return false;
    }
    for (;;) {
        // Resetting errno tells the end of the listing (errno still 0) apart from a readdir
        // failure.
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) break;
        const std::string child = e->d_name;
        if (child != "." && child != "..") children.push_back(child);
    }
    // errno is saved before closedir can change it.
    const int listing_error = errno;
    ::closedir(dir);
    if (listing_error != 0) {
        if (detail) *detail = src + ": " + std::strerror(listing_error);
        return false;
    }
    // Sorting makes the packed order independent of the order the file system lists entries in.
    std::sort(children.begin(), children.end());  // byte order of the names
    for (const auto& child : children)
        if (!walk(src + "/" + child, name + "/" + child, false, items, exclude, progress, detail))
            return false;
    return true;
}

}  // namespace

bool collect(const std::string& src, const std::string& name, std::vector<Item>& items,
             const Exclusions& exclude, Progress& progress, std::string* detail) {
    return walk(src, name, true, items, exclude, progress, detail);
}

// Rows are indexed by the format's integer value, and strength is clamped to a column from 0 to 2:
// strength 5 with TarZst gives 19. Tar and any format out of range give 0.
int level_for(Format format, int strength) {
    static const int kLevels[kFormatCount][3] = {
        {1, 6, 9},   // Zip: deflate level
        {1, 5, 9},   // SevenZ: LZMA2 preset
        {1, 6, 9},   // TarGz: gzip level
        {1, 6, 7},   // TarXz: xz preset
        {1, 6, 19},  // TarZst: zstd level
        {1, 6, 9},   // TarBz2: block size in 100 kB
        {1, 5, 9},   // TarLz4: LZ4 level
        {0, 0, 0},   // Tar
    };
    const int row = static_cast<int>(format);
    if (row < 0 || row >= kFormatCount) return 0;
    return kLevels[row][std::clamp(strength, 0, 2)];
}

}  // namespace packer::io
