// Which entry names may be extracted, and in what form.
#pragma once

#include <string>

namespace packer::extract {

// A name that starts at a drive: a letter, ':', then a slash, a backslash
// or nothing. "a:b" and "1:1 notes.txt" are ordinary file names.
bool drive_prefix(const std::string& name);

// The entry name as a path relative to the extraction folder: empty and "."
// components dropped, trailing slashes gone. Returns false with a German
// reason for names that must not be extracted: absolute, drive, "..", a
// component longer than a file name can be. An accepted name may come back
// empty: it means the extraction folder itself.
bool relative_name(const std::string& name, std::string* out, std::string* why);

}  // namespace packer::extract
