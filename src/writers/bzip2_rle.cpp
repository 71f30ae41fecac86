/*
 * Fills one block with bzip2's first-stage run-length coding until the input or the block limit
 * runs out, marking every byte value written in used. It returns the input consumed and the block
 * bytes written, so the caller can start the next block from there.
 */
#include "writers/bzip2_rle.h"

namespace bzip2enc {

RleBlock rle_fill(const unsigned char* data, std::size_t n, unsigned char* block, std::size_t limit, bool used[256]) {
    std::size_t i = 0, out = 0;
    while (i < n) {
        const unsigned char c = data[i];
        // Runs are capped at 255 bytes: 300 'a's become aaaa plus count 251, then aaaa plus count
        // 41.
        const std::size_t end = n - i > 255 ? i + 255 : n;
        std::size_t j = i + 1;
        while (j < end && data[j] == c) ++j;
        const std::size_t run = j - i;
        if (run < 4) {
            // A short run may be cut at the block's end: its bytes stand alone.
            const std::size_t take = limit - out < run ? limit - out : run;
            if (take == 0) break;
            for (std::size_t k = 0; k < take; ++k) block[out + k] = c;
            out += take;
            i += take;
            used[c] = true;
            if (take < run) break;
        } else {
            // A long run needs 5 bytes and is never split; without room for all 5, the block ends
            // before it.
            if (limit - out < 5) break;
            block[out] = block[out + 1] = block[out + 2] = block[out + 3] = c;
            block[out + 4] = static_cast<unsigned char>(run - 4);
            out += 5;
            i = j;
            used[c] = true;
            used[run - 4] = true;
        }
    }
    return {i, out};
}

}  // namespace bzip2enc
