// MD5 and SHA-256 over the concatenation of files (for a split set: the
// digests of the whole archive).
#pragma once

#include <string>
#include <vector>

#include "packer/common/types.h"
#include "packer/formats.h"

namespace packer {

// Lower-case hexadecimal digests into the outputs that are not null, written
// only on success. False when a file cannot be opened, the digests cannot be
// set up, or `cancel` was set. An empty list gives the digests of nothing.
// Every block read is added to the progress `done` (the caller sets `total`).
bool hash_files(const std::vector<std::string>& files, std::string* md5, std::string* sha256,
                Progress* progress);

}  // namespace packer
