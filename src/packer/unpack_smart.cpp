// "Extract here": a folder named after the archive, and a single top-level
// item lifted out of it without ever overwriting anything.
#include <fcntl.h>
#include <stdio.h>

#include <filesystem>

#include "packer/formats.h"
#include "packer/unpack.h"

namespace fs = std::filesystem;

namespace packer {

namespace {

bool rename_free(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

Result unpack_smart(const std::string& archive, const std::string& destination, const std::string& password,
                    Progress* progress, const std::vector<std::string>* selection) {
    const std::string base = strip_part(archive);
    const std::string name = name_of(base);
    const std::string where = destination.empty() ? parent_of(archive) : destination;
    const std::string folder = suggest_unpack_dir(where + "/" + name);

    Result r = unpack(archive, folder, password, progress, selection);
    if (!r.ok) return r;

    std::error_code ec;
    std::vector<fs::path> items;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        items.push_back(it->path());
    if (ec || items.size() != 1) return r;

    const std::string item_name = items[0].filename().string();
    const std::string parent = parent_of(folder);
    // The extraction folder itself is about to go away, so its own name
    // counts as free: move it aside first, then pick the name.
    const std::string aside = unique_path(parent, name_of(folder) + ".lift", "", true);
    if (!rename_free(folder, aside)) return r;
    const std::string target = unique_path(parent, item_name, "", true);
    if (!rename_free(aside + "/" + item_name, target)) {
        rename_free(aside, folder);
        return r;
    }
    fs::remove(aside, ec);
    r.path = target;
    return r;
}

}  // namespace packer
