// The code page of ZIP entry names written without the UTF-8 flag. Windows
// tools store such names in the machine's OEM (or ANSI) code page; which one
// is decided per archive from all its names together.
#pragma once

#include <string>
#include <vector>

namespace packer::zip {

// The most likely code page (an iconv name such as "CP866" or "CP936") of
// `names` (raw bytes). "CP437" when that reads plausibly (plain ASCII
// included), "UTF-8" when every name already is UTF-8. `locale` (a value
// like "ru_RU.UTF-8", may be empty) tips the balance between candidates that
// read about equally well.
std::string guess_charset(const std::vector<std::string>& names, const std::string& locale);

// Whether iconv converts from `name` to UTF-8.
bool known_charset(const std::string& name);

// `raw` converted from `charset` to UTF-8; false when a byte sequence has no
// meaning in that code page.
bool to_utf8(const std::string& raw, const std::string& charset, std::string* out);

// Every name converted with one converter; a name that does not convert (or
// any name, when the converter cannot be opened) keeps its bytes.
std::vector<std::string> names_to_utf8(const std::vector<std::string>& raw, const std::string& charset);

// The code page given by the user, which replaces the guess: the one set
// here (the command line's --charset), else HOKI_ZIP_CHARSET from the
// environment, else "". A name iconv does not know counts as not given.
void set_charset_override(const std::string& name);
std::string charset_override();

// The user's character locale (LC_ALL, LC_CTYPE, LANG), "" when none is set.
std::string user_locale();

}  // namespace packer::zip
