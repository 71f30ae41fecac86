// Engine-internal: names what a file holds when it is not an archive we read,
// by the signatures at its start.
#pragma once

#include <cstddef>
#include <string>

namespace packer::read {

// Bytes needed at the start to see everything sniff() knows (ISO 9660 sits
// at 32 KiB).
inline constexpr std::size_t kSniffBytes = 36 * 1024;

// "cpio", "RAR", "ISO 9660", "ZIP", "7z", "lzip" …, "leere Datei" or
// "unbekanntes Format".
std::string sniff(const unsigned char* head, std::size_t n);
// A POSIX/GNU tar header at the start ("ustar" at offset 257).
bool looks_like_tar(const unsigned char* head, std::size_t n);
// A ZIP local header or a 7z signature at the start: such a file that the
// reader refuses is a damaged archive, not a foreign format.
bool looks_like_zip_or_7z(const unsigned char* head, std::size_t n);

}  // namespace packer::read
