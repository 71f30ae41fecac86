// bzip2/ holds both directions of bzip2 in namespace packer::bzip2: the
// encoder (this file, with the run-length, sorting, move-to-front and
// Huffman stages, one file each) and the block decoder with the search for
// block marks that tar/ uses to decode on several threads. It may include
// common/ only.
//
// This file: a bzip2 encoder: whole streams in one call, one thread each.
#pragma once

#include <cstddef>
#include <vector>

namespace packer::bzip2 {

// Replaces `out` with one complete bzip2 stream of data[0..n): "BZh" and the
// block-size digit `block100k` (1..9), as many blocks as the data needs, and
// the end marker with the stream CRC. False (and `out` empty) for a block
// size out of range, a failed sort or too little memory.
bool compress_stream(const unsigned char* data, std::size_t n, int block100k, std::vector<unsigned char>* out);

}  // namespace packer::bzip2
