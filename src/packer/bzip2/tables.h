// The entropy-coded part of a bzip2 block: 2 to 6 Huffman tables, one chosen
// per group of 50 symbols, the choices (selectors), the tables' code lengths
// and the symbols.
#pragma once

#include <cstddef>
#include <cstdint>

#include "packer/bzip2/bits.h"
#include "packer/bzip2/mtf.h"

namespace packer::bzip2 {

constexpr int kGroupSize = 50;
constexpr int kMaxTables = 6;
constexpr int kMaxCodeLength = 17;

// Picks tables for `symbols` (as counted in `mtf`) and writes everything from
// the table count up to the end-of-block symbol. `bits` must have room for
// it (see coded_size_bound).
void write_coded(const std::uint16_t* symbols, const MtfOutput& mtf, BitWriter* bits);

// Bytes write_coded() may need at most for `count` symbols.
std::size_t coded_size_bound(std::size_t count);

}  // namespace packer::bzip2
