// bzip2, one or more streams (lbzip2 and our own writer write several),
// decoded block by block on every core. The input is cut at the block
// signatures, which may sit at any bit offset; each piece decodes on a worker
// and the results come back in order. A signature can also occur inside a
// block's data by chance: the piece before it then runs short and that block
// is decoded again here with all the bits it may need. Every block's CRC is
// checked by its decoder, every stream's combined CRC here, in order, so a
// damaged, missing or reordered block is damage.
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>

#include "packer/bzip2/block_decode.h"
#include "packer/bzip2/marks.h"
#include "packer/tar/decode.h"
#include "packer/common/pool.h"
#include "packer/common/sysinfo.h"

namespace packer::tar {

namespace {

using bzip2::Block;
using bzip2::Outcome;

// Input read at a time.
constexpr std::size_t kReadAhead = 1u << 20;
// Per worker: its decoder memory and the blocks it keeps in flight.
constexpr std::uint64_t kThreadMemory = 24u << 20;

bool bzip2_stream(const unsigned char* p, std::size_t n) {
    return n >= 3 && p[0] == 'B' && p[1] == 'Z' && p[2] == 'h';
}

// From one block signature up to the next signature (or the bound on a
// block's size, or the end of the input), then the decoded block.
struct Piece {
    std::uint64_t start = 0;          // input bit of the signature
    std::uint64_t origin = 0;         // input bit of data[0]
    std::uint64_t end = 0;            // bit after the piece, counted from data[0]
    std::vector<unsigned char> data;  // the piece's bytes and the slack
    Block block;
};

// Decoder memory, handed from block to block.
class Scratches {
public:
    std::unique_ptr<bzip2::Scratch> take() {
        std::lock_guard<std::mutex> lock(m_);
        if (free_.empty()) return std::make_unique<bzip2::Scratch>();
        auto s = std::move(free_.back());
        free_.pop_back();
        return s;
    }
    void give(std::unique_ptr<bzip2::Scratch> s) {
        std::lock_guard<std::mutex> lock(m_);
        free_.push_back(std::move(s));
    }

private:
    std::mutex m_;
    std::vector<std::unique_ptr<bzip2::Scratch>> free_;
};

void decode_piece(Piece& piece, Scratches& scratches) {
    try {
        auto scratch = scratches.take();
        piece.block = bzip2::decode_block(piece.data.data(), piece.start - piece.origin, piece.end, *scratch);
        scratches.give(std::move(scratch));
    } catch (const std::bad_alloc&) {
        piece.block = Block{};
        piece.block.out_of_memory = true;
    }
    piece.data = std::vector<unsigned char>();
}

class Bzip2Decoder final : public Decoder {
public:
    explicit Bzip2Decoder(Source& s) : Decoder(s, "bzip2") {}
    ~Bzip2Decoder() override {
        // Queued blocks are skipped; running ones finish.
        stop_.store(true);
        pool_.reset();
    }
    bool start() {
        pool_ = std::make_unique<pcompress::OrderedPool>(sysinfo::threads_for(kThreadMemory));
        return true;
    }

    long long read(unsigned char* out, std::size_t cap) override {
        if (failed_) return -1;
        std::size_t got = 0;
        try {
            while (got < cap) {
                if (current_) {
                    got += hand_out(out + got, cap - got);
                    continue;
                }
                if (done_) break;
                const int step = advance();
                if (step < 0) {
                    // What was decoded before the damage goes out first.
                    failed_ = true;
                    break;
                }
                if (step == 0) done_ = true;
            }
            if (!done_ && !failed_) top_up();
        } catch (const std::bad_alloc&) {
            fail("zu wenig Speicher");
            failed_ = true;
        }
        if (failed_) return got > 0 ? static_cast<long long>(got) : -1;
        return static_cast<long long>(got);
    }

private:
    // ---- The input window: from the byte of pos_ to what was read ---------

    std::uint64_t window_end() const { return base_ + src_.avail(); }

    bool read_more() {
        if (eof_) return false;
        const std::size_t before = src_.avail();
        const std::size_t want = before + kReadAhead;
        src_.peek(want);
        // Less than asked: the end of the input, or a read error (which
        // cut() reports when the bits are missed).
        if (src_.avail() < want) eof_ = true;
        return src_.avail() > before;
    }

    // Whether the window reaches input byte `end`, reading as needed.
    bool ensure(std::uint64_t end) {
        while (window_end() < end)
            if (!read_more()) return false;
        return true;
    }

    // `n` (up to 56) bits at input bit `at`, which lies in the window.
    std::uint64_t bits(std::uint64_t at, int n) const {
        const std::uint64_t rel = at - base_ * 8;
        const unsigned char* p = src_.data() + rel / 8;
        const std::size_t have = src_.avail() - static_cast<std::size_t>(rel / 8);
        std::uint64_t v = 0;
        for (std::size_t k = 0; k < 8; ++k) v = v << 8 | (k < have ? p[k] : 0);
        return (v << (rel % 8)) >> (64 - n);
    }

    // Everything before pos_ is checked: its bytes and signatures go.
    void release() {
        const std::uint64_t keep = pos_ / 8;
        if (keep > base_) {
            const auto k = static_cast<std::size_t>(std::min<std::uint64_t>(keep - base_, src_.avail()));
            src_.take(k);
            base_ += k;
        }
        while (!marks_.empty() && marks_.front().bit < pos_) marks_.pop_front();
        scanned_ = std::max(scanned_, pos_);
    }

    // ---- Cutting the input into pieces and decoding them ahead ------------

    // Scans what was read and not scanned yet, reading first when there is
    // nothing; false when the input has nothing more.
    bool scan_more() {
        if (!eof_ && scanned_ + 47 >= window_end() * 8) read_more();
        const std::uint64_t end = window_end();
        const std::uint64_t target = eof_ ? end * 8 : (end * 8 > 47 ? end * 8 - 47 : 0);
        if (target <= scanned_) return false;
        const std::uint64_t from = scanned_ / 8;
        bzip2::find_marks(src_.data() + (from - base_), static_cast<std::size_t>(end - from), from, scanned_,
                          marks_);
        scanned_ = target;
        return true;
    }

    bool next_piece(std::shared_ptr<Piece>* out) {
        for (;;) {
            while (!marks_.empty() && (marks_.front().end || marks_.front().bit < pos_)) marks_.pop_front();
            if (!marks_.empty()) {
                const std::uint64_t start = marks_.front().bit;
                const std::uint64_t bound = start + 8 * bzip2::kMaxCompressedBlock;
                std::uint64_t stop = 0;
                if (marks_.size() >= 2) stop = std::min(marks_[1].bit, bound);
                else if (window_end() * 8 >= bound) stop = bound;
                else if (eof_ && scanned_ >= window_end() * 8) stop = window_end() * 8;
                if (stop > 0) {
                    marks_.pop_front();
                    *out = cut_piece(start, stop);
                    return true;
                }
            }
            if (!scan_more()) return false;
        }
    }

    std::shared_ptr<Piece> cut_piece(std::uint64_t start, std::uint64_t stop) const {
        auto piece = std::make_shared<Piece>();
        const std::uint64_t first = start / 8;
        const std::uint64_t last = (stop + 7) / 8;
        piece->start = start;
        piece->origin = first * 8;
        piece->end = stop - piece->origin;
        const unsigned char* p = src_.data() + (first - base_);
        piece->data.reserve(static_cast<std::size_t>(last - first) + bzip2::kSlack);
        piece->data.assign(p, p + (last - first));
        piece->data.resize(piece->data.size() + bzip2::kSlack, 0);
        return piece;
    }

    void submit(std::shared_ptr<Piece> piece) {
        ++inflight_;
        pool_->submit(
            [this, piece] {
                if (stop_.load(std::memory_order_relaxed)) return;
                decode_piece(*piece, scratches_);
            },
            [this, piece] {
                --inflight_;
                ready_.push_back(piece);
            });
    }

    // One more piece submitted, or the pool drained; false when neither was possible.
    bool pump() {
        std::shared_ptr<Piece> piece;
        if (next_piece(&piece)) {
            submit(std::move(piece));
            return true;
        }
        if (inflight_ == 0) return false;
        pool_->finish();
        return true;
    }

    // Keeps the workers busy while the reader takes what is decoded.
    void top_up() {
        std::shared_ptr<Piece> piece;
        while (inflight_ + ready_.size() < pool_->max_inflight() && next_piece(&piece)) submit(std::move(piece));
    }

    // The block whose signature is at `at`: from the workers when they
    // decoded it whole, else decoded here.
    std::shared_ptr<Piece> block_at(std::uint64_t at) {
        for (;;) {
            while (!ready_.empty() && ready_.front()->start < at) ready_.pop_front();
            if (!ready_.empty() || !pump()) break;
        }
        if (!ready_.empty() && ready_.front()->start == at && ready_.front()->block.outcome != Outcome::Short) {
            std::shared_ptr<Piece> piece = std::move(ready_.front());
            ready_.pop_front();
            return piece;
        }
        return decode_here(at);
    }

    // The block at `at` with every bit it may span: a signature inside its
    // data cut its piece short. Short here means the input ended.
    std::shared_ptr<Piece> decode_here(std::uint64_t at) {
        const std::uint64_t first = at / 8;
        ensure(first + bzip2::kMaxCompressedBlock);
        const std::uint64_t last = std::min(window_end(), first + bzip2::kMaxCompressedBlock);
        std::shared_ptr<Piece> piece = cut_piece(at, last * 8);
        decode_piece(*piece, scratches_);
        if (piece->block.outcome == Outcome::Short && !(eof_ && last == window_end()))
            piece->block.outcome = Outcome::Bad;
        return piece;
    }

    // ---- In order: stream headers, blocks, stream ends --------------------

    // 1 with a block to hand out, 0 at the clean end, -1 on damage.
    int advance() {
        for (;;) {
            if (!in_stream_) {
                const int next = next_stream();
                if (next <= 0) return next;
                continue;
            }
            if (!ensure((pos_ + 48 + 7) / 8)) return static_cast<int>(cut());
            const std::uint64_t magic = bits(pos_, 48);
            if (magic == bzip2::kEndMagic) {
                if (!ensure((pos_ + 80 + 7) / 8)) return static_cast<int>(cut());
                if (bits(pos_ + 48, 32) != combined_) return damaged();
                pos_ = (pos_ + 80 + 7) / 8 * 8;
                in_stream_ = false;
                continue;
            }
            if (magic != bzip2::kBlockMagic) return damaged();
            std::shared_ptr<Piece> piece = block_at(pos_);
            const Block& b = piece->block;
            if (b.out_of_memory) return static_cast<int>(fail("zu wenig Speicher"));
            if (b.outcome == Outcome::Short) return static_cast<int>(cut());
            if (b.outcome != Outcome::Ok || b.size > block_limit_) return damaged();
            combined_ = packer::bzip2::combine_crc(combined_, b.crc);
            pos_ = piece->origin + b.end;
            release();
            current_ = std::move(piece);
            handed_ = 0;
            if (b.runs) runs_ = bzip2::Expander(b.bytes.data.get(), b.bytes.size);
            return 1;
        }
    }

    // At a byte boundary after a stream (or before the first): 1 when
    // another stream starts (its header is read), 0 when only zero bytes
    // follow, -1 on anything else.
    int next_stream() {
        release();
        const int next = after_member(bzip2_stream);
        if (next <= 0) return next;
        if (src_.peek(4) < 4) return static_cast<int>(cut());
        const unsigned char level = src_.data()[3];
        if (level < '1' || level > '9') return static_cast<int>(fail("kein bzip2-Datenstrom"));
        block_limit_ = static_cast<std::uint32_t>(level - '0') * 100000;
        pos_ += 32;
        in_stream_ = true;
        combined_ = 0;
        return 1;
    }

    std::size_t hand_out(unsigned char* out, std::size_t cap) {
        const Block& b = current_->block;
        std::size_t k = 0;
        if (b.runs) {
            k = runs_.expand(out, cap);
            if (runs_.done()) current_.reset();
        } else {
            k = std::min(cap, b.bytes.size - handed_);
            std::memcpy(out, b.bytes.data.get() + handed_, k);
            handed_ += k;
            if (handed_ == b.bytes.size) current_.reset();
        }
        return k;
    }

    int damaged() { return static_cast<int>(fail("Pruefsumme oder Daten falsch")); }

    // The window: src_.data() is input byte base_.
    std::uint64_t base_ = 0;
    bool eof_ = false;
    // Signatures not passed yet; every one before bit scanned_ is known.
    std::deque<bzip2::Mark> marks_;
    std::uint64_t scanned_ = 0;
    // Pieces at the workers and decoded ones, in input order.
    std::size_t inflight_ = 0;
    std::deque<std::shared_ptr<Piece>> ready_;
    // The check in order: the next bit to look at and the stream around it.
    std::uint64_t pos_ = 0;
    bool in_stream_ = false;
    std::uint32_t block_limit_ = 0;
    std::uint32_t combined_ = 0;
    // The block being handed out.
    std::shared_ptr<Piece> current_;
    std::size_t handed_ = 0;
    bzip2::Expander runs_;
    bool failed_ = false;

    std::atomic<bool> stop_{false};
    Scratches scratches_;
    std::unique_ptr<pcompress::OrderedPool> pool_;  // last: its workers stop first
};

}  // namespace

std::unique_ptr<Decoder> make_bzip2_decoder(Source& source, std::string* error) {
    return started<Bzip2Decoder>(source, error);
}

}  // namespace packer::tar
