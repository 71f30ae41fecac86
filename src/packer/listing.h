// Reading what an archive holds, and checking that it reads back completely.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packer/common/types.h"
#include "packer/formats.h"

namespace packer {

struct Entry {
    std::string name;
    std::uint64_t size = 0;
    bool is_dir = false;
    bool encrypted = false;
};

struct Listing {
    bool ok = false;
    std::string error;  // "err.open", "err.damaged" or "cancelled"
    std::string detail;
    std::string format_label;
    std::vector<Entry> entries;
    std::uint64_t total_bytes = 0;
    std::int32_t files = 0;
    std::int32_t folders = 0;
    bool encrypted = false;
    bool truncated = false;
};

// `password` opens an archive whose list of names is encrypted (7z).
Listing list(const std::string& archive, Progress* progress, std::uint64_t limit, const std::string& password = "");

// Decompresses every entry and compares the regular-file count (unless
// expected_files < 0) and the data bytes; `message` is set on failure.
bool verify(const std::string& archive, const std::string& password, std::uint64_t expected_bytes,
            std::int32_t expected_files, std::string* message, Progress* progress);

}  // namespace packer
