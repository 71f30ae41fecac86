// 16-bit mono WAV images of sample buffers, and writing them safely.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sfx/bank.h"

namespace sfx {

// The signed 16-bit value of a sample: clipped to ±32767, else truncated.
std::int16_t to_pcm16(float x);

// The complete file: 44-byte header at 48000 Hz, then the samples, little-endian.
std::vector<std::uint8_t> wav_image(const Samples& samples);

// Writes `bytes` to `path` through a temporary name in the same folder,
// checking every write, the flush to disk and the close, then renames it.
// On failure nothing is left behind (not even the temporary file) and
// *error says why.
bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error);

}  // namespace sfx
