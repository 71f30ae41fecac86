// Engine-internal: what the library's 7-Zip reader says about methods and
// encryption it cannot handle, turned into our keys with the method named.
#pragma once

#include <string>

namespace packer {

// For a failure text of the 7-Zip reader: "err.7z_encrypted" or "err.method"
// with a detail naming the method; false when the text is neither.
bool sevenz_failure(const std::string& text, std::string* key, std::string* detail);

// The name of a 7z coder id ("BZip2", "ARM64" …), or "" when unknown.
std::string sevenz_method_name(unsigned long id);

}  // namespace packer
