// How the 7z writer compresses at each level.
#pragma once

#include <lzma.h>

#include <cstddef>

namespace packer::sevenz {

struct Settings {
    lzma_options_lzma code{};   // folders of machine code
    lzma_options_lzma other{};  // everything else
    std::size_t block = 0;      // largest block
};

// False when liblzma has no preset for the level (clamped to 0..9).
bool settings_for(int level, Settings* s);

}  // namespace packer::sevenz
