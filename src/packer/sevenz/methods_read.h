// Engine-internal: what the library's 7-Zip reader says about methods and
// encryption it cannot handle, turned into our keys with the method named.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace packer::sevenz {

// For a failure text of the 7-Zip reader: "err.7z_encrypted" or "err.method"
// with a detail naming the method; false when the text is neither.
bool failure(const std::string& text, std::string* key, std::string* detail);

// A coder combination in `folders` (coder ids per folder) that the library
// takes on but decodes wrongly, reporting damage: a branch filter for a CPU
// other than x86 before LZMA, or the x86 filter after PPMd. The detail naming
// it, or "" when there is none.
std::string unreadable(const std::vector<std::vector<std::uint64_t>>& folders);

// The name of a 7z coder id ("BZip2", "ARM64" …), or "" when unknown.
std::string method_name(unsigned long id);

}  // namespace packer::sevenz
