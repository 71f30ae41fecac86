/*
 * Computes MD5 and SHA-256 of a sink's stream while it is being written. HashingSink forwards each
 * call to the inner sink and gathers the written bytes into 1 MiB pieces. Each piece is shared
 * with two DigestThreads, and each one hashes its pieces in arrival order on its own thread
 * through a queue bounded at eight. The writer therefore waits only when a digest falls behind.
 * Patch and discard make the digests void, because the hashed bytes would no longer match the
 * file, and digests can be taken only once.
 */
#include "packer/io/sink_hash.h"

#include <openssl/evp.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "packer/common/digest.h"

namespace packer {

namespace {

constexpr std::size_t kPiece = 1024 * 1024;
// Pieces waiting per digest before the writer waits for it.
constexpr std::size_t kQueued = 8;

using Piece = std::shared_ptr<const std::vector<unsigned char>>;

}  // namespace

// One digest fed on a thread of its own, in the order the pieces came.
class DigestThread {
public:
    explicit DigestThread(const EVP_MD* md) : ctx_(packer::common::digest_start(md)) {
        // Without a context, push ignores pieces and finish returns false.
        ok_ = ctx_ != nullptr;
        if (!ok_) return;
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            inline_ = true;  // no thread: hash on the writer's
        }
    }
    ~DigestThread() { stop(); }

    void push(Piece piece) {
        if (!ok_) return;
        if (inline_) {
            ok_ = EVP_DigestUpdate(ctx_.get(), piece->data(), piece->size()) == 1;
            return;
        }
        std::unique_lock<std::mutex> lock(m_);
        // The writer blocks here while eight pieces are waiting.
        room_.wait(lock, [&] { return queue_.size() < kQueued; });
        queue_.push_back(std::move(piece));
        work_.notify_one();
    }

    // Waits for the queued pieces; the digest in hexadecimal.
    bool finish(std::string* hex) {
        stop();
        if (!ok_ || !packer::common::digest_hex(ctx_.get(), *hex)) return false;
        // A second finish returns false.
        ok_ = false;  // finished once
        return true;
    }

private:
    void run() {
        for (;;) {
            Piece piece;
            {
                std::unique_lock<std::mutex> lock(m_);
                // The thread wakes on a new piece or on stop. It returns only once the queue is
                // empty, so pieces queued before stop are still hashed.
                work_.wait(lock, [&] { return done_ || !queue_.empty(); });
                if (queue_.empty()) return;
                piece = std::move(queue_.front());
                queue_.pop_front();
            }
            room_.notify_one();
            // After a failure the queue keeps draining, so push never blocks for good.
            if (EVP_DigestUpdate(ctx_.get(), piece->data(), piece->size()) != 1) failed_ = true;
        }
    }
    // Lets the thread hash what is queued, then joins it.
    void stop() {
        // A thread that is not joinable means inline mode or an earlier stop.
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(m_);
            done_ = true;
        }
        work_.notify_one();
        thread_.join();
        // failed_ is read after the join, so it needs no lock.
        if (failed_) ok_ = false;
    }

    packer::common::MdCtx ctx_;
    bool ok_ = false;
    bool inline_ = false;
    bool failed_ = false;  // written by the thread, read after the join
    std::mutex m_;
    std::condition_variable work_;
    std::condition_variable room_;
    std::deque<Piece> queue_;
    bool done_ = false;
    std::thread thread_;
};

HashingSink::HashingSink(std::unique_ptr<Sink> inner)
    : inner_(std::move(inner)),
      md5_(std::make_unique<DigestThread>(EVP_md5())),
      sha256_(std::make_unique<DigestThread>(EVP_sha256())) {
    buffer_.reserve(kPiece);
}

HashingSink::~HashingSink() = default;

bool HashingSink::write(const void* data, std::size_t length) {
    // Bytes are hashed only once the inner sink has accepted them.
    if (!inner_->write(data, length)) return false;
    if (void_) return true;
    const auto* p = static_cast<const unsigned char*>(data);
    while (length > 0) {
        // If the buffer lacks 100 bytes of 1 MiB and 300 arrive, 100 fill it and are handed over,
        // and the other 200 start the next piece.
        const std::size_t take = std::min(length, kPiece - buffer_.size());
        buffer_.insert(buffer_.end(), p, p + take);
        p += take;
        length -= take;
        if (buffer_.size() == kPiece) hand_over();
    }
    return true;
}

void HashingSink::hand_over() {
    if (buffer_.empty()) return;
    auto piece = std::make_shared<const std::vector<unsigned char>>(std::move(buffer_));
    // A fresh vector replaces the moved-from one before reserving, so its state is known.
    buffer_ = std::vector<unsigned char>();
    buffer_.reserve(kPiece);
    md5_->push(piece);
    sha256_->push(std::move(piece));
}

bool HashingSink::patch(std::uint64_t offset, const void* data, std::size_t length) {
    void_ = true;
    return inner_->patch(offset, data, length);
}

bool HashingSink::commit(std::vector<std::string>* names) { return inner_->commit(names); }

void HashingSink::discard() {
    void_ = true;
    inner_->discard();
}

bool HashingSink::digests(std::string* md5, std::string* sha256) {
    if (void_) return false;
    // The last piece is usually partial.
    hand_over();
    std::string m, s;
    const bool ok_md5 = md5_->finish(&m);
    const bool ok_sha = sha256_->finish(&s);
    // Set even on failure, so the digests are taken at most once.
    void_ = true;  // the digests are taken once
    if (!ok_md5 || !ok_sha) return false;
    if (md5) *md5 = std::move(m);
    if (sha256) *sha256 = std::move(s);
    return true;
}

}  // namespace packer
