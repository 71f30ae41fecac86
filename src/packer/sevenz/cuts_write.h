// Where the 7z writer cuts a folder's data into blocks. Every block starts
// with a fresh dictionary, so that the blocks can be compressed and decoded
// side by side; a cut therefore loses the repeats across it, and the fewer
// cuts and the more of them between files, the smaller the archive.
#pragma once

#include <cstdint>
#include <vector>

namespace packer::sevenz {

// How many blocks each folder of `totals` bytes is cut into: as few of at
// most `most` bytes as there can be, and then more, to the folder with the
// largest blocks, until all the workers have a block in every round (the
// blocks of all folders share the workers), as long as no block gets
// smaller than `least`. A folder of up to `whole` bytes that is no more
// than one worker's share of all the data stays one block: related files
// (two builds of one program) then keep their repeats, while the other
// workers take the rest.
std::vector<std::uint64_t> block_counts(const std::vector<std::uint64_t>& totals, std::uint64_t most,
                                        std::uint64_t least, std::uint64_t whole, int workers);

// The cuts for a folder of files of `sizes` (in packing order) that is to be
// `count` blocks, as offsets into the folder's data, ascending, without 0
// and the end: the folder in equal parts, each cut moved to the nearest
// start of a file within an eighth of a block.
std::vector<std::uint64_t> plan_cuts(const std::vector<std::uint64_t>& sizes, std::uint64_t count);

}  // namespace packer::sevenz
