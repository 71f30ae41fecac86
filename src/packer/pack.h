// Packing files and folders into one archive (or a split set).
#pragma once

#include <string>
#include <vector>

#include "packer/common/types.h"
#include "packer/formats.h"

namespace packer {

Result pack(const std::vector<std::string>& inputs, const std::string& output,
            const PackOptions& options, Progress* progress);

}  // namespace packer
