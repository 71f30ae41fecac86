// Most-significant-bit-first writer for the bzip2 encoder: bits gather in a
// 64-bit word and leave it 32 at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bzip2enc {

class BitWriter {
public:
    // Appends to `out` (which keeps what it holds).
    explicit BitWriter(std::vector<unsigned char>* out) : out_(out), pos_(out->size()) {}

    // Makes room for `bytes` more output bytes; put() itself never checks.
    void reserve(std::size_t bytes) {
        if (out_->size() - pos_ < bytes + 8) out_->resize(pos_ + bytes + 8 + out_->size() / 2);
    }

    // Writes the low `n` bits of `bits` (n <= 32; higher bits must be 0).
    void put(unsigned n, std::uint32_t bits) {
        acc_ = acc_ << n | bits;
        fill_ += n;
        if (fill_ >= 32) {
            fill_ -= 32;
            const auto w = static_cast<std::uint32_t>(acc_ >> fill_);
            unsigned char* p = out_->data() + pos_;
            p[0] = static_cast<unsigned char>(w >> 24);
            p[1] = static_cast<unsigned char>(w >> 16);
            p[2] = static_cast<unsigned char>(w >> 8);
            p[3] = static_cast<unsigned char>(w);
            pos_ += 4;
        }
    }

    // Pads the last byte with zero bits and trims the output to what was written.
    void finish() {
        while (fill_ > 0) {
            const unsigned take = fill_ >= 8 ? 8 : fill_;
            fill_ -= take;
            (*out_)[pos_++] = static_cast<unsigned char>((acc_ >> fill_) << (8 - take));
        }
        out_->resize(pos_);
    }

private:
    std::vector<unsigned char>* out_;
    std::size_t pos_;
    std::uint64_t acc_ = 0;
    unsigned fill_ = 0;
};

}  // namespace bzip2enc
