// Packing order of the 7z writer.
#include "packer/sevenz/order_write.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "packer/common/handles.h"
#include "packer/io/input_file.h"
#include "packer/sevenz/bcj.h"

namespace packer::sevenz {

namespace {

// Enough for the ELF header and for a PE header behind a usual MZ stub.
constexpr std::size_t kHeadBytes = 1024;

// An unreadable file is simply not an executable here; reading it for
// real reports the problem.
bool executable_file(const zipw::Item& item) {
    if (item.kind != 0 || item.size < 64) return false;
    int error = 0;
    packer::common::Fd fd(packer::io::open_regular(item.src, error));
    if (!fd.ok()) return false;
    unsigned char head[kHeadBytes];
    const std::size_t n = packer::io::read_full(fd.get(), head, sizeof head, error);
    return is_x86_executable(head, n);
}

// Folder, then extension, then file name: what sorts the files.
struct Key {
    std::string folder;
    std::string extension;
    std::string base;
    std::size_t index;  // into the list being sorted
};

constexpr std::size_t kNamesakesLooked = 256;

// Whether two files of one name are likely copies or versions of each
// other: their sizes differ by at most a quarter.
bool alike(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t big = std::max(a, b), small = std::min(a, b);
    return small >= big - big / 4;
}

// The sorted keys as positions in packing order: each file followed at once
// by the files of the same name and group, in other folders, that are alike
// in size and not placed yet. A folder and its copy (or an older version of
// it) then go file by file side by side, well within the dictionary, where
// sorting by folder would put them a whole tree apart.
std::vector<std::size_t> with_twins(const std::vector<Key>& keys, const std::vector<Planned>& rest,
                                    const std::vector<zipw::Item>& items) {
    struct Name {
        std::vector<std::size_t> keys;  // in key order
        std::size_t first = 0;          // all before it are placed
    };
    std::unordered_map<std::string, Name> by_name;
    std::vector<Name*> name_of(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        Name& n = by_name[std::to_string(static_cast<int>(rest[keys[k].index].group)) + '/' + keys[k].base];
        n.keys.push_back(k);
        name_of[k] = &n;
    }
    std::vector<std::size_t> order;
    order.reserve(keys.size());
    std::vector<bool> placed(keys.size(), false);
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (placed[k]) continue;
        placed[k] = true;
        order.push_back(k);
        const std::uint64_t size = items[rest[keys[k].index].item].size;
        // Looks at a bounded number of namesakes, so that thousands of files
        // of one name but of every size cost no quadratic time.
        Name& n = *name_of[k];
        while (n.first < n.keys.size() && placed[n.keys[n.first]]) ++n.first;
        const std::size_t end = std::min(n.keys.size(), n.first + kNamesakesLooked);
        for (std::size_t i = n.first; i < end; ++i) {
            const std::size_t t = n.keys[i];
            if (placed[t] || !alike(size, items[rest[keys[t].index].item].size)) continue;
            placed[t] = true;
            order.push_back(t);
        }
    }
    return order;
}

}  // namespace

std::string extension_of(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot <= start) return {};
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

std::vector<Planned> plan(const std::vector<zipw::Item>& items, const std::atomic<bool>& cancel) {
    std::vector<Planned> folders, rest;
    for (std::size_t i = 0; i < items.size() && !cancel.load(); ++i) {
        if (items[i].kind == 1)
            folders.push_back({i, Group::Folder});
        else
            rest.push_back({i, executable_file(items[i]) ? Group::Executable : Group::Other});
    }

    std::vector<Key> keys;
    keys.reserve(rest.size());
    for (std::size_t k = 0; k < rest.size(); ++k) {
        const std::string& name = items[rest[k].item].name;
        const std::size_t slash = name.rfind('/');
        const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
        keys.push_back({name.substr(0, base == 0 ? 0 : base - 1), extension_of(name), name.substr(base), k});
    }
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        const Group ga = rest[a.index].group, gb = rest[b.index].group;
        if (ga != gb) return ga == Group::Executable;
        if (a.folder != b.folder) return a.folder < b.folder;
        if (a.extension != b.extension) return a.extension < b.extension;
        if (a.base != b.base) return a.base < b.base;
        return a.index < b.index;
    });

    std::vector<Planned> out = std::move(folders);
    out.reserve(out.size() + rest.size());
    for (std::size_t k : with_twins(keys, rest, items)) out.push_back(rest[keys[k].index]);
    return out;
}

}  // namespace packer::sevenz
