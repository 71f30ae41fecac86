// Extracting archives safely, and joining split volumes.
#pragma once

#include <string>
#include <vector>

#include "packer/types.h"

namespace packer {

// Extracts into `target` through the temporary folder target + ".part",
// which becomes the target only when everything succeeded. An empty or null
// selection extracts everything.
Result unpack(const std::string& archive, const std::string& target, const std::string& password,
              Progress* progress, const std::vector<std::string>* selection);

// Extracts next to the archive (or into `destination`) into a folder named
// after it, lifting a single top-level item out of that folder.
Result unpack_smart(const std::string& archive, const std::string& destination, const std::string& password,
                    Progress* progress, const std::vector<std::string>* selection);

// Concatenates the volumes of a split set into one file named like the set.
Result join(const std::vector<std::string>& volumes, Progress* progress);

}  // namespace packer
