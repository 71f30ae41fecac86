#include "packer/sevenz/x86_read.h"

#include <algorithm>

namespace packer::sevenz {

namespace {

constexpr std::size_t kPull = 1 << 20;

}  // namespace

void Undo::restart() {
    converter_ = packer::sevenz::X86Converter();
    held_.clear();
    at_ = next_ = 0;
    ready_ = 0;
    ended_ = false;
}

long long Undo::read(std::uint64_t pos, std::size_t n, const unsigned char** data, std::string* error) {
    if (n == 0) return 0;
    if (pos < at_) restart();
    for (;;) {
        if (pos < at_ + ready_) {
            const std::size_t from = static_cast<std::size_t>(pos - at_);
            *data = held_.data() + from;
            return static_cast<long long>(std::min(n, ready_ - from));
        }
        if (ended_) return 0;
        // Everything converted lies before `pos`: keep only the bytes still
        // waiting for their operand, then take more from the source.
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(ready_));
        at_ += ready_;
        ready_ = 0;
        const unsigned char* in = nullptr;
        const long long got = source_(next_, kPull, &in, error);
        if (got < 0) return -1;
        if (got == 0) {
            // The last few bytes stay as they are.
            ended_ = true;
            ready_ = held_.size();
            continue;
        }
        held_.insert(held_.end(), in, in + got);
        next_ += static_cast<std::uint64_t>(got);
        ready_ = converter_.decode(held_.data(), held_.size());
    }
}

}  // namespace packer::sevenz
