// The order in which the 7z writer packs its items: like goes with like, so
// that the compressor finds more of what it has just seen.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "packer/io/input_item.h"

namespace packer::sevenz {

enum class Group {
    Folder,      // no data; listed first
    Executable,  // x86 machine code: its own folder behind the branch converter
    Other,
};

struct Planned {
    std::size_t item = 0;  // index into the items
    Group group = Group::Other;
};

// The items in packing order: folders as given, then executables, then the
// rest; within the last two groups sorted by the folder they are in, then
// by extension, then by name, except that a file of the same name and about
// the same size in another folder (a copy, another version) follows at once
// the first of its kind. Executables are found by their first bytes. Stops
// early (with a shorter list) when `cancel` is set.
//
// Extensions group only within a folder: on a mixed corpus, grouping them
// across the whole tree came out larger than keeping each folder together
// (related files sit side by side), and grouping within the folder smaller.
std::vector<Planned> plan(const std::vector<zipw::Item>& items, const std::atomic<bool>& cancel);

// What the sort looks at: the text after the last dot of the last name
// part (empty when there is none or the dot starts the part), lower-cased.
std::string extension_of(const std::string& name);

}  // namespace packer::sevenz
