#include "packer/tar/decode_ahead.h"

#include <system_error>

namespace packer::tar {

namespace {

constexpr std::size_t kPiece = 1024 * 1024;
// Blocks decoded ahead of the reader; with the one it holds and the one in
// the decoder's hands, at most this + 2 blocks exist.
constexpr std::size_t kAhead = 4;

}  // namespace

DecodeAhead::DecodeAhead(std::unique_ptr<Source> source, std::unique_ptr<Decoder> decoder)
    : source_(std::move(source)), decoder_(std::move(decoder)) {
    for (std::size_t i = 0; i < kAhead; ++i) spare_.emplace_back(kPiece);
}

DecodeAhead::~DecodeAhead() {
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void DecodeAhead::run() {
    for (;;) {
        std::vector<unsigned char> buf;
        {
            std::unique_lock<std::mutex> lock(m_);
            changed_.wait(lock, [&] { return stop_ || !spare_.empty(); });
            if (stop_) return;
            buf = std::move(spare_.back());
            spare_.pop_back();
        }
        buf.resize(kPiece);
        const long long n = decoder_->read(buf.data(), buf.size());
        consumed_.store(source_->consumed(), std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(m_);
            if (n < 0) message_ = decoder_->message();
            ready_.push_back(Piece{std::move(buf), n});
        }
        changed_.notify_all();
        if (n <= 0) return;
    }
}

long long DecodeAhead::next(const unsigned char** data) {
    if (!inline_ && !thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            inline_ = true;
        }
    }
    if (inline_) {
        // No thread to be had: decode here, one block at a time.
        current_.resize(kPiece);
        const long long n = decoder_->read(current_.data(), current_.size());
        consumed_.store(source_->consumed(), std::memory_order_relaxed);
        if (n < 0) message_ = decoder_->message();
        *data = current_.data();
        return n;
    }
    std::unique_lock<std::mutex> lock(m_);
    if (!current_.empty() && spare_.size() < kAhead) spare_.push_back(std::move(current_));
    changed_.notify_all();
    changed_.wait(lock, [&] { return !ready_.empty(); });
    Piece piece = std::move(ready_.front());
    // The last piece (end or damage) stays, so every later call repeats it.
    if (piece.n > 0) ready_.pop_front();
    current_ = std::move(piece.bytes);
    *data = current_.data();
    return piece.n;
}

}  // namespace packer::tar
