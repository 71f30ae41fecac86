// Engine-internal: the x86 branch converter undone over a decoded 7z
// stream, for folders whose LZMA2 stream we decode ourselves. The library
// would apply its own converter to the data we present as stored, but that
// one gets some streams wrong (operands across its buffer boundaries), so
// the folder is presented as plain stored data instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "packer/sevenz/bcj.h"

namespace packer::sevenz {

// Reads the stream before conversion: up to `n` bytes at `pos`, which
// `data` points to until the next call; 0 at the end, -1 with `error`.
using Source = std::function<long long(std::uint64_t pos, std::size_t n, const unsigned char** data,
                                       std::string* error)>;

class Undo {
public:
    explicit Undo(Source source) : source_(std::move(source)) {}

    // Like Source, for the converted stream. Reading goes forward; a
    // position before the data held starts over from the beginning, since
    // the converter's state depends on everything before.
    long long read(std::uint64_t pos, std::size_t n, const unsigned char** data, std::string* error);

private:
    void restart();

    Source source_;
    packer::sevenz::X86Converter converter_;
    std::vector<unsigned char> held_;  // from stream position `at_`: converted bytes, then up to 4 waiting
    std::uint64_t at_ = 0;
    std::size_t ready_ = 0;  // how many of held_ are converted
    std::uint64_t next_ = 0;  // the next source position to read
    bool ended_ = false;
};

}  // namespace packer::sevenz
