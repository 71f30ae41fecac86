// The property ids of the 7z header, and the ids of the coders we write,
// shared by the writer and the reader's own look at the coders.
#pragma once

#include <cstdint>

namespace packer::sevenz {

// Coder ids as numbers; the header spells them most significant byte first.
constexpr std::uint64_t kCoderLzma2 = 0x21;
constexpr std::uint64_t kCoderX86 = 0x03030103;

enum PropertyId : int {
    kEnd = 0x00,
    kHeader = 0x01,
    kArchiveProperties = 0x02,
    kAdditionalStreamsInfo = 0x03,
    kMainStreamsInfo = 0x04,
    kFilesInfo = 0x05,
    kPackInfo = 0x06,
    kUnpackInfo = 0x07,
    kSubStreamsInfo = 0x08,
    kSize = 0x09,
    kCrc = 0x0A,
    kFolder = 0x0B,
    kCodersUnpackSize = 0x0C,
    kNumUnpackStream = 0x0D,
    kEmptyStream = 0x0E,
    kEmptyFile = 0x0F,
    kName = 0x11,
    kMTime = 0x14,
    kAttributes = 0x15,
    kEncodedHeader = 0x17,
};

}  // namespace packer::sevenz
