// Engine-internal: the coders a 7z archive's header lists, read by ourselves
// when the library fails on data it ought to read, to tell a method it
// cannot handle from damage.
#pragma once

#include <cstdint>
#include <vector>

namespace packer {
class VolumeSet;
}

namespace packer::sevenz {

// Coder ids of every folder of the archive in `volumes`; the header is
// decompressed first when it is stored compressed (LZMA). False when the
// header cannot be read (damaged, encrypted, or in a form we do not parse).
bool folders(const VolumeSet& volumes, std::vector<std::vector<std::uint64_t>>* folders);

}  // namespace packer::sevenz
