// Removing what an extraction made, whatever permissions the archive gave it.
#pragma once

#include <string>
#include <vector>

namespace packer::extract {

// The names in the open folder `fd` (without "." and ".."); `err` is set to
// the system's error number when it cannot be read.
std::vector<std::string> names_in(int fd, int* err);

// Removes everything inside the open folder `fd`. Folders are made
// writable on the way down (an archive may have made them read-only, even
// 0000), links are removed and never followed. Only for a tree nobody else
// can enter while this runs (below our own 0700 folder). Keeps at most two
// descriptors open however deep the tree is. False when something stayed.
bool clear_folder(int fd);

}  // namespace packer::extract
