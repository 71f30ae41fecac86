// Reading the files being packed: the writers that read their inputs
// themselves (ZIP, 7z) open and read them the same way.
#pragma once

#include <cstddef>
#include <string>

namespace packer::io {

// Opens a collected file for reading, without blocking. A file that cannot
// be opened gives -1 with the reason in `error`; anything but a regular file
// (a FIFO, a device, a file replaced by one since it was collected) gives -1
// with `error` 0 and has no data to pack, so packing never blocks on it or
// reads without end.
int open_regular(const std::string& path, int& error);

// Reads until `size` bytes are in `buffer` or the file ends; returns the
// count. A read error ends early and leaves its number in `error`.
std::size_t read_full(int fd, unsigned char* buffer, std::size_t size, int& error);

}  // namespace packer::io
