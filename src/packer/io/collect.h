// Engine-internal pieces of packing: walking the inputs and writing the tar
// family.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "packer/common/types.h"

class Sink;

namespace packer::io {

// One thing found on disk, in the order found.
struct Item {
    std::string src;   // path on disk
    std::string name;  // entry name, "/"-separated, relative
    std::uint64_t size = 0;
    bool is_file = false;
    bool is_dir = false;
    bool is_link = false;
    std::int64_t mtime = 0;
    std::uint32_t mode = 0;
};

// Paths that must never be packed: the archive and its temporary files.
class Exclusions {
public:
    void add(const std::string& path);
    bool contains(const std::string& path) const;

private:
    std::set<std::string> raw_;
    std::set<std::string> normal_;
};

Exclusions exclusions_for(const std::string& output, std::uint64_t split_bytes);

// Appends `src` (never following a symbolic link) and, for a folder, its
// contents in byte order of their names. False when `src` does not exist or
// a folder cannot be listed; `detail` then says which path and why. Something
// inside a folder that vanishes while the folder is walked is left out.
bool collect(const std::string& src, const std::string& name, std::vector<Item>& items,
             const Exclusions& exclude, Progress& progress, std::string* detail);

int level_for(Format format, int strength);

}  // namespace packer::io
