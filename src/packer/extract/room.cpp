/*
 * Prepares the place for one entry below the extraction folder: the path is split into components,
 * the folders before the last are walked without following links (or taken from RoomCache when the
 * previous entry had the same folders), and the last component is inspected. A missing last
 * component is free, an existing folder suits a folder entry, and any other non-folder is
 * unlinked. plain_file reuses the same walk to check where a hard link may point.
 */
#include "packer/extract/room.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "packer/common/handles.h"

namespace packer::extract {

namespace {

// Empty pieces are dropped: "a//b/" gives {"a", "b"}.
std::vector<std::string> components(const std::string& rel) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= rel.size()) {
        std::size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        if (end > start) parts.push_back(rel.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Joins the first `count` components: ({"a","b","c"}, 2) gives "a/b".
std::string joined(const std::vector<std::string>& parts, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += (i ? "/" : "") + parts[i];
    return out;
}

// Walks the folders before the last component. `dir` ends as the folder
// holding the last one; `at` as the number of components walked. Stops
// early (returning the reason) at a link, a missing folder or a non-folder.
enum class Walk { Done, Missing, Link, NotFolder, Failed };

// `held` owns only the latest folder opened, so each step replaces the previous descriptor and
// `dir` always refers to either `base` or `held`.
Walk walk(int base, const std::vector<std::string>& parts, std::optional<packer::common::Fd>* held, int* dir, std::size_t* at,
          int* err) {
    *dir = base;
    // With one component the loop never runs: `dir` stays `base` and `at` 0.
    for (*at = 0; *at + 1 < parts.size(); ++*at) {
        const char* part = parts[*at].c_str();
        struct stat st {};
        if (::fstatat(*dir, part, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            *err = errno;
            return errno == ENOENT ? Walk::Missing : Walk::Failed;
        }
        if (S_ISLNK(st.st_mode)) return Walk::Link;
        if (!S_ISDIR(st.st_mode)) return Walk::NotFolder;
        // O_PATH suffices for the *at calls; O_NOFOLLOW refuses a link swapped in after the
        // fstatat check.
        const int fd = ::openat(*dir, part, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            *err = errno;
            return Walk::Failed;
        }
        held->emplace(fd);
        *dir = fd;
    }
    return Walk::Done;
}

// Example: cached {"a","b"} matches parts {"a","b","f"}, but not {"a","b"} or {"a","b","c","f"}.
bool same_parents(const RoomCache& cache, const std::vector<std::string>& parts) {
    return cache.dir && cache.parents.size() + 1 == parts.size() &&
           std::equal(cache.parents.begin(), cache.parents.end(), parts.begin());
}

Walk walk_cached(int base, const std::vector<std::string>& parts, RoomCache* cache, std::optional<packer::common::Fd>* held,
                 int* dir, std::size_t* at, int* err) {
    // On a hit `held` stays empty and `dir` borrows the cache's descriptor.
    if (cache && same_parents(*cache, parts)) {
        *dir = cache->dir->get();
        *at = parts.size() - 1;
        return Walk::Done;
    }
    const Walk w = walk(base, parts, held, dir, at, err);
    if (cache) {
        // Every miss clears the cache first, so a failed walk leaves no entry behind.
        cache->dir.reset();
        cache->parents.clear();
        // `held` is empty when the entry sits directly in `base`; nothing is cached then.
        if (w == Walk::Done && held->has_value()) {
            // A duplicate, because `held` is closed when make_room returns while the cache keeps
            // its own.
            const int copy = ::fcntl((*held)->get(), F_DUPFD_CLOEXEC, 0);
            if (copy >= 0) {
                cache->dir = std::make_unique<packer::common::Fd>(copy);
                cache->parents.assign(parts.begin(), parts.end() - 1);
            }
        }
    }
    return w;
}

}  // namespace

Room make_room(int base, const std::string& rel, bool folder, std::string* lost, int* err, RoomCache* cache) {
    lost->clear();
    const std::vector<std::string> parts = components(rel);
    if (parts.empty()) return Room::Free;
    std::optional<packer::common::Fd> held;
    int dir = base;
    std::size_t at = 0;
    switch (walk_cached(base, parts, cache, &held, &dir, &at, err)) {
        case Walk::Missing: return Room::Free;  // the library makes the folders
        case Walk::Link: return Room::ThroughLink;
        case Walk::Failed: return Room::Failed;
        case Walk::NotFolder:
            // A file where the path needs a folder: the library would
            // replace it silently; say that it is gone.
            if (::unlinkat(dir, parts[at].c_str(), 0) != 0) {
                *err = errno;
                return Room::Failed;
            }
            *lost = joined(parts, at + 1);
            return Room::Free;
        case Walk::Done: break;
    }
    const char* leaf = parts.back().c_str();
    struct stat st {};
    if (::fstatat(dir, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        *err = errno;
        return errno == ENOENT ? Room::Free : Room::Failed;
    }
    // An existing folder suits a folder entry; for any other entry it is refused.
    if (S_ISDIR(st.st_mode)) return folder ? Room::Free : Room::FolderInWay;
    if (::unlinkat(dir, leaf, 0) != 0) {
        *err = errno;
        return Room::Failed;
    }
    // A file replacing a file is not reported: the later entry simply wins.
    if (folder) *lost = rel;
    return Room::Free;
}

// Walks without the cache; any stop before the last component gives false.
bool plain_file(int base, const std::string& rel) {
    const std::vector<std::string> parts = components(rel);
    if (parts.empty()) return false;
    std::optional<packer::common::Fd> held;
    int dir = base;
    std::size_t at = 0;
    int err = 0;
    if (walk(base, parts, &held, &dir, &at, &err) != Walk::Done) return false;
    struct stat st {};
    return ::fstatat(dir, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

}  // namespace packer::extract
