// Extracting archives safely, and joining split volumes.
#pragma once

#include <string>
#include <vector>

#include "packer/common/types.h"
#include "packer/formats.h"

namespace packer {

// Extracts into `target` through a temporary folder of our own (target +
// ".part", or ".1.part" … when that name is taken), which becomes the target
// only when everything succeeded. An existing target must be an empty
// folder; it is filled through a temporary folder inside it. Entries that
// are refused (unsafe names, device nodes, links that lead elsewhere, a file
// where a folder of the same name is) are counted in `skipped` and the first
// few named in `skipped_names`; everything else is still extracted. An empty
// or null selection extracts everything.
Result unpack(const std::string& archive, const std::string& target, const std::string& password,
              Progress* progress, const std::vector<std::string>* selection);

// Extracts next to the archive (or into `destination`) into a folder named
// after it, lifting a single top-level item out of that folder.
Result unpack_smart(const std::string& archive, const std::string& destination, const std::string& password,
                    Progress* progress, const std::vector<std::string>* selection);

// Concatenates the volumes of a split set into one file named like the set.
Result join(const std::vector<std::string>& volumes, Progress* progress);

}  // namespace packer
