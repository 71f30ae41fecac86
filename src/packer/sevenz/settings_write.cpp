// Compression settings of the 7z writer.
#include "packer/sevenz/settings_write.h"

#include <algorithm>
#include <cstdint>

namespace packer::sevenz {

namespace {

constexpr std::uint64_t kMiB = 1 << 20;

}  // namespace

// liblzma's preset for the level. The normal level (5) is tuned on a mixed
// corpus (source, text, libraries, compressed files) against 7-Zip's
// normal level: a 32 MiB dictionary like 7-Zip's (the preset has 8 MiB);
// literals coded with 4 bits of context (lc 4); machine code searched less
// deeply (depth 16 instead of 32: liblzma is slowest there, and this saves
// a tenth of its time for 0.3 % in size); everything else without position
// bits (pb 0) and with longer matches searched a little less deeply (nice
// 64, depth 20), which makes text 2 % smaller for 10 % more time.
//
// Blocks are 1.5 dictionaries, at least 3 MiB; the writer makes them
// smaller towards the end. Every block starts with a fresh dictionary, so
// that an unpacker can decode the blocks side by side.
bool settings_for(int level, Settings* s) {
    if (lzma_lzma_preset(&s->code, static_cast<std::uint32_t>(std::clamp(level, 0, 9)))) return false;
    if (level == 5) {
        s->code.dict_size = 32 * kMiB;
        s->code.lc = 4;
        s->code.depth = 16;
    }
    s->other = s->code;
    if (level == 5) {
        s->other.pb = 0;
        s->other.nice_len = 64;
        s->other.depth = 20;
    }
    const std::uint64_t dict = s->code.dict_size;
    s->block = static_cast<std::size_t>(std::max<std::uint64_t>(dict + dict / 2, 3 * kMiB));
    return true;
}

}  // namespace packer::sevenz
