// One input of the ZIP and 7z writers, as collected by the packer.
#pragma once

#include <cstdint>
#include <string>

namespace zipw {

struct Item {
    std::string src;          // path on disk
    std::string name;         // entry name, "/"-separated, relative
    std::uint64_t size = 0;   // size of a regular file when collected
    std::int64_t mtime = 0;   // seconds since 1970
    std::uint32_t mode = 0;   // full st_mode
    std::int32_t kind = 0;    // 0 file, 1 folder, 2 symbolic link
};

}  // namespace zipw
