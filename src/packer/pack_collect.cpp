/*
 * Gathers the items to pack and keeps the output out of them. exclusions_for builds the set of
 * paths the archive being written may occupy. collect walks each input depth first, skips those
 * paths, and appends one Item per file, folder or link in sorted order. level_for turns a format
 * and a strength of 0 to 2 into the level its compressor takes.
 */
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "packer/pack_items.h"
#include "writers/sink.h"

namespace fs = std::filesystem;

namespace packer::packing {

namespace {

// The path is made absolute and lexically normalised, so symlinks are not resolved. When the
// absolute path cannot be had, the path is used as given.
std::string normal_form(const std::string& path) {
    std::error_code ec;
    const fs::path abs = fs::absolute(path, ec);
    return ec ? path : abs.lexically_normal().string();
}

}  // namespace

void Exclusions::add(const std::string& path) {
    raw_.insert(path);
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
    // Volumes 1 and 2 are always excluded. From 3 on, the loop stops after the first volume that
    // does not exist, so with .001 to .005 on disk it adds 1 to 6. Each volume's .part temporary
    // is excluded with it.
    if (split_bytes != 0) {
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

void collect(const std::string& src, const std::string& name, std::vector<Item>& items,
             const Exclusions& exclude, Progress& progress) {
    // A cancel ends the walk silently; the caller checks the flag afterwards.
    if (progress.cancel.load()) return;
    if (exclude.contains(src)) return;
    std::error_code ec;
    // symlink_status records a link as itself and never follows it. A path that has vanished or
    // cannot be examined is left out without an error.
    const fs::file_status st = fs::symlink_status(src, ec);
    if (ec || st.type() == fs::file_type::not_found) return;

    Item item;
    item.src = src;
    item.name = name;
    item.is_file = st.type() == fs::file_type::regular;
    item.is_dir = st.type() == fs::file_type::directory;
    item.is_link = st.type() == fs::file_type::symlink;
    if (item.is_file) {
        const auto size = fs::file_size(src, ec);
        // A size that cannot be read counts as 0.
        item.size = ec ? 0 : static_cast<std::uint64_t>(size);
    }
    struct stat ls {};
    // If lstat fails, mtime and mode keep their defaults.
    if (::lstat(src.c_str(), &ls) == 0) {
        item.mtime = static_cast<std::int64_t>(ls.st_mtime);
        item.mode = static_cast<std::uint32_t>(ls.st_mode);
    }
    // The flag is read before the move leaves item unspecified.
    const bool is_dir = item.is_dir;
    items.push_back(std::move(item));
    if (!is_dir) return;

    std::vector<std::string> children;
    // Folders that cannot be read are passed over; an error partway through keeps the names
    // gathered so far.
    fs::directory_iterator it(src, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        children.push_back(it->path().filename().string());
    // Sorting makes the order of items the same on every run, whatever order the directory
    // returns.
    std::sort(children.begin(), children.end());  // byte order of the names
    for (const auto& child : children)
        collect(src + "/" + child, name + "/" + child, items, exclude, progress);
}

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
    // Strength is clamped to 0..2, so TarZst at strength 2 or above gets 19. A format outside the
    // table gets 0.
    return kLevels[row][std::clamp(strength, 0, 2)];
}

}  // namespace packer::packing
