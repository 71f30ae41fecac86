#pragma once
// Data files compiled into the program: the fonts and THIRD_PARTY_LICENSES.txt.
// The bytes live in the program's read-only data for the whole run.

#include <cstddef>

namespace embedded {

struct Blob {
    const unsigned char* data = nullptr;  // null when there is no such file
    std::size_t size = 0;                 // 0 when there is no such file
};

// Bytes of the embedded file with exactly that name; {nullptr, 0} otherwise.
Blob get(const char* name);

}  // namespace embedded
