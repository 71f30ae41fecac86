// Most-significant-bit-first writer for the bzip2 encoder. Every put()
// stores eight bytes and advances by the whole bytes it completed, so there
// is no branch per code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace packer::bzip2 {

class BitWriter {
public:
    // Appends to `out` (which keeps what it holds).
    explicit BitWriter(std::vector<unsigned char>* out) : out_(out), base_(out->data()), pos_(out->size()) {}

    // Makes room for `bytes` more output bytes; put() itself never checks.
    void reserve(std::size_t bytes) {
        if (out_->size() - pos_ < bytes + 8) {
            out_->resize(pos_ + bytes + 8 + out_->size() / 2);
            base_ = out_->data();
        }
    }

    // Writes the low `n` bits of `bits` (1 <= n <= 32; higher bits must be 0).
    void put(unsigned n, std::uint32_t bits) {
        acc_ = acc_ << n | bits;
        fill_ += n;
        const std::uint64_t word = __builtin_bswap64(acc_ << (64 - fill_));
        std::memcpy(base_ + pos_, &word, 8);
        pos_ += fill_ >> 3;
        fill_ &= 7;
    }

    // Pads the last byte with zero bits and trims the output to what was written.
    void finish() {
        if (fill_ > 0) base_[pos_++] = static_cast<unsigned char>(acc_ << (8 - fill_));
        fill_ = 0;
        out_->resize(pos_);
    }

private:
    std::vector<unsigned char>* out_;
    unsigned char* base_;  // out_'s data, fixed between reserve() calls
    std::size_t pos_;
    std::uint64_t acc_ = 0;
    unsigned fill_ = 0;  // bits of acc_ not yet complete bytes (< 8 between calls)
};

}  // namespace packer::bzip2
