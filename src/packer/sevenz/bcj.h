// The x86 branch converter of the 7z writer: relative CALL/JMP targets in
// machine code become absolute, so that repeated calls to one function look
// alike and compress better. Readers undo it with their BCJ coder; the
// unpacker undoes it with decode().
#pragma once

#include <cstddef>
#include <cstdint>

namespace packer::sevenz {

// Runs over one stream in pieces, carrying its state from piece to piece,
// so that the stream converts exactly as if it were converted in one go.
class X86Converter {
public:
    // Converts the front of `data` in place and returns how many bytes are
    // final. The rest (at most 4 bytes, an opcode whose operand may reach
    // into the next piece) must come again at the front of the next piece;
    // at the end of the stream they stay as they are.
    std::size_t encode(unsigned char* data, std::size_t size) { return convert(data, size, true); }
    // The reader's direction, with the same contract: undoes encode().
    std::size_t decode(unsigned char* data, std::size_t size) { return convert(data, size, false); }

private:
    std::size_t convert(unsigned char* data, std::size_t size, bool encoding);

    std::uint32_t pos_ = 0;       // stream offset of the next piece
    std::uint32_t prev_mask_ = 0; // where the last opcode bytes were seen …
    std::uint32_t prev_pos_ = static_cast<std::uint32_t>(-5);  // … and the last one
};

// Whether a file beginning with these bytes is x86 or x86-64 machine code:
// an ELF file for either machine, or a PE file (after its MZ stub) for either.
bool is_x86_executable(const unsigned char* head, std::size_t size);

}  // namespace packer::sevenz
