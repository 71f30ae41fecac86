// Making room for an entry in the extraction folder: the later of two
// entries with the same name wins, as with tar. Every path is relative to
// the extraction folder `base`, which only this extraction writes into.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "packer/common/handles.h"

namespace packer::extract {

// The folder that held the last entry, already walked: entries of one
// folder follow each other, and a folder found real stays one for the rest
// of the extraction (nothing in it is ever replaced by a link: an entry
// whose place is a folder is refused as FolderInWay, and only files are
// removed to make room).
struct RoomCache {
    std::vector<std::string> parents;  // the components walked
    std::unique_ptr<packer::common::Fd> dir;  // the folder they lead to
};

enum class Room {
    Free,         // nothing in the way (any more)
    ThroughLink,  // a component before the last is a symbolic link
    FolderInWay,  // a non-folder entry where a folder already is
    Failed,       // a system call failed; see `err`
};

// Looks at `rel` component by component without following links. A
// non-folder at the place of the entry (or where a folder of its path must
// go) is removed; when a folder entry or a deeper path displaces a
// non-folder, its path goes to `lost`.
// `cache` (may be null) remembers the folder walked last.
Room make_room(int base, const std::string& rel, bool folder, std::string* lost, int* err,
               RoomCache* cache = nullptr);

// True when `rel` is a regular file reached through real folders only: the
// only thing a hard link of an archive may point to.
bool plain_file(int base, const std::string& rel);

}  // namespace packer::extract
