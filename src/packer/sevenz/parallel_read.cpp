#include "packer/sevenz/parallel_read.h"

#include <lzma.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <string>

#include "packer/io/volumes.h"
#include "packer/common/lzma_handle.h"
#include "packer/common/pool.h"

namespace packer::sevenz {

namespace {

constexpr std::size_t kWindow = 4u << 20;
constexpr std::size_t kInput = 1u << 20;
// Ends every piece: the decoder must reach it exactly when the piece's
// chunks are through.
const std::uint8_t kEndMarker = 0x00;
const std::string kDamaged = "7z: LZMA2-Daten beschaedigt (";
const std::string kMissing = "7z: Daten fehlen (";

}  // namespace

struct Decoder::Job {
    explicit Job(const packer::sevenz::Piece& p) : piece(p) {}
    const packer::sevenz::Piece piece;
    // Guarded by Shared::m.
    std::deque<Window> ready;  // decoded, in order, not taken yet
    std::uint64_t ready_bytes = 0;
    bool finished = false;  // the worker is through: every window queued, or `error` set
    std::string error;
    std::atomic<bool> cancelled{false};
    // The reader's own.
    bool submitted = false;
};

struct Decoder::Shared {
    Shared(const VolumeSet& v, const Stream& s, std::uint64_t b) : volumes(v), stream(s), budget(b) {}
    const VolumeSet& volumes;
    const Stream stream;
    const std::uint64_t budget;
    std::mutex m;
    std::condition_variable changed;
    // Guarded by m.
    std::uint64_t buffered = 0;  // bytes of queued windows and the one the reader holds
    const Job* front = nullptr;  // the job the reader takes from
    int running = 0;             // jobs submitted whose worker is not through
    std::vector<std::unique_ptr<unsigned char[]>> spare;

    std::unique_ptr<unsigned char[]> window() {
        {
            std::lock_guard<std::mutex> lock(m);
            if (!spare.empty()) {
                auto w = std::move(spare.back());
                spare.pop_back();
                return w;
            }
        }
        // Left uninitialised: the decoder writes every byte handed out.
        return std::unique_ptr<unsigned char[]>(new unsigned char[kWindow]);
    }

    // Queues a decoded window once there is room: within the budget, or for
    // the job being read, which must never wait for the others. False
    // when the job was cancelled meanwhile.
    bool push(Job& job, Window w) {
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [&] {
            return job.cancelled.load() || buffered < budget || (front == &job && job.ready_bytes < 2 * kWindow);
        });
        if (job.cancelled.load()) {
            spare.push_back(std::move(w.bytes));
            return false;
        }
        buffered += w.size;
        job.ready_bytes += w.size;
        job.ready.push_back(std::move(w));
        changed.notify_all();
        return true;
    }

    // The piece's packed bytes as the decoder takes them, then our end marker.
    struct Input {
        std::vector<std::uint8_t> buf;
        std::uint64_t at = 0;    // where the next read starts (from the stream's start)
        std::uint64_t left = 0;  // bytes of the piece not read yet
        bool end_fed = false;
    };

    // Refills the decoder's input: 1 when it got more, 0 when everything
    // (with the end marker) went in, -1 on a read error.
    int feed(Input& in, lzma_stream& z) {
        if (in.left > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(in.buf.size(), in.left));
            if (volumes.read_at(stream.at + in.at, in.buf.data(), n) != static_cast<long long>(n)) return -1;
            z.next_in = in.buf.data();
            z.avail_in = n;
            in.at += n;
            in.left -= n;
            return 1;
        }
        if (in.end_fed) return 0;
        z.next_in = &kEndMarker;
        z.avail_in = 1;
        in.end_fed = true;
        return 1;
    }

    // Decodes the piece's bytes into windows and queues them in order. False
    // when decoding ends early: with the failure in *error, or "" when the
    // job was cancelled.
    bool decode_windows(Job& job, Input& in, lzma_stream& z, const std::string& where, std::string* error) {
        const packer::sevenz::Piece& piece = job.piece;
        std::uint64_t out_at = piece.out_at, out_left = piece.out_size;
        while (out_left > 0) {
            Window w;
            w.at = out_at;
            w.size = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, out_left));
            w.bytes = window();
            z.next_out = w.bytes.get();
            z.avail_out = w.size;
            while (z.avail_out > 0) {
                if (job.cancelled.load()) return false;
                if (z.avail_in == 0) {
                    const int fed = feed(in, z);
                    if (fed < 0) *error = kMissing + "Lesefehler" + where;
                    if (fed == 0) *error = kDamaged + "Datenstrom zu kurz" + where;
                    if (fed <= 0) return false;
                }
                const lzma_ret rc = lzma_code(&z, LZMA_RUN);
                if (rc == LZMA_STREAM_END) {
                    if (z.avail_out == 0) break;
                    *error = kDamaged + "Datenstrom zu kurz" + where;
                    return false;
                }
                if (rc == LZMA_MEM_ERROR) *error = "7z: zu wenig Speicher zum Entpacken";
                else if (rc != LZMA_OK) *error = kDamaged + "Daten" + where;
                if (rc != LZMA_OK) return false;
            }
            const std::size_t size = w.size;
            if (!push(job, std::move(w))) return false;
            out_at += size;
            out_left -= size;
        }
        return true;
    }

    // Every byte the chunk headers promised came out; the rest of the input,
    // up to our end marker, must end the stream without more. "" when it does.
    std::string check_end(Input& in, lzma_stream& z, const std::string& where) {
        std::uint8_t extra = 0;
        z.next_out = &extra;
        z.avail_out = 1;
        for (;;) {
            if (z.avail_in == 0) {
                const int fed = feed(in, z);
                if (fed < 0) return kMissing + "Lesefehler" + where;
                if (fed == 0) return kDamaged + "Ende fehlt" + where;
            }
            const lzma_ret rc = lzma_code(&z, LZMA_RUN);
            if (rc == LZMA_STREAM_END) break;
            if (rc != LZMA_OK || z.avail_out == 0) return kDamaged + "Datenstrom zu lang" + where;
        }
        if (z.avail_in != 0 || in.left != 0 || !in.end_fed) return kDamaged + "Blockgrenzen" + where;
        return "";
    }

    // Decodes the job's piece; "" when it went through or was cancelled.
    std::string decode(Job& job) {
        const packer::sevenz::Piece& piece = job.piece;
        const std::string where = " im Block ab Byte " + std::to_string(piece.in_at) + ")";
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
        if (lzma_properties_decode(&filters[0], nullptr, &stream.props, 1) != LZMA_OK)
            return "7z: LZMA2-Eigenschaften ungueltig";
        std::unique_ptr<void, decltype(&free)> options(filters[0].options, &free);
        // Nothing in the piece looks back before its start: a dictionary
        // larger than the piece would never fill.
        auto* opt = static_cast<lzma_options_lzma*>(filters[0].options);
        opt->dict_size = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(opt->dict_size, std::max<std::uint64_t>(piece.out_size, LZMA_DICT_SIZE_MIN)));
        packer::common::LzmaStream lz;
        lzma_stream& z = lz.strm;
        if (lzma_raw_decoder(&z, filters) != LZMA_OK) return "7z: LZMA2-Dekoder nicht verfuegbar";

        Input in;
        in.buf.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kInput, piece.in_size)));
        in.at = piece.in_at;
        in.left = piece.in_size;
        std::string error;
        if (!decode_windows(job, in, z, where, &error)) return error;
        return check_end(in, z, where);
    }

    void run(Job& job) {
        std::string error = decode(job);
        std::lock_guard<std::mutex> lock(m);
        job.error = std::move(error);
        job.finished = true;
        --running;
        changed.notify_all();
    }
};

Decoder::Decoder(const VolumeSet& volumes, const Stream& stream, pcompress::OrderedPool& pool,
                 std::uint64_t min_piece)
    : shared_(std::make_shared<Shared>(volumes, stream, kAheadPerWorker * static_cast<std::uint64_t>(pool.workers()))),
      pool_(pool),
      walker_(volumes, stream.at, stream.packed, stream.unpacked),
      min_piece_(min_piece),
      workers_(pool.workers()) {}

Decoder::~Decoder() {
    std::lock_guard<std::mutex> lock(shared_->m);
    cancel_all();
    release(current_);
}

// Under the lock: drops every job; their workers stop at their next step.
void Decoder::cancel_all() {
    Shared& sh = *shared_;
    for (auto& job : jobs_) {
        job->cancelled = true;
        sh.buffered -= job->ready_bytes;
        for (Window& w : job->ready) sh.spare.push_back(std::move(w.bytes));
        job->ready.clear();
        job->ready_bytes = 0;
    }
    jobs_.clear();
    sh.front = nullptr;
    sh.changed.notify_all();
}

// Under the lock: gives a window back.
void Decoder::release(Window& w) {
    if (!w.bytes) return;
    shared_->buffered -= w.size;
    shared_->spare.push_back(std::move(w.bytes));
    w = Window{};
}

// Under the lock: walks back to the piece holding `pos`.
void Decoder::restart(std::uint64_t pos) {
    cancel_all();
    release(current_);
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), pos,
                               [](std::uint64_t p, const packer::sevenz::Piece& piece) { return p < piece.out_at; });
    const packer::sevenz::Piece from = it == pieces_.begin() ? packer::sevenz::Piece{} : *(it - 1);
    if (it != pieces_.begin()) --it;
    pieces_.erase(it, pieces_.end());
    walker_.rewind(from);
    reached_ = from.out_at;
    walked_ = false;
    walk_error_.clear();
}

bool Decoder::submit(const std::shared_ptr<Job>& job) {
    std::shared_ptr<Shared> sh = shared_;
    // The pool's own wait could be for a job that waits for this reader.
    if (!pool_.try_submit([sh, job] { sh->run(*job); }, nullptr)) return false;
    job->submitted = true;
    ++sh->running;
    return true;
}

// Under the lock: keeps every worker busy plus one job queued, walking the
// chunk headers for the next pieces as needed.
void Decoder::top_up(std::unique_lock<std::mutex>& lock) {
    for (auto& job : jobs_)
        if (!job->submitted && !submit(job)) return;
    const std::size_t most = 2 * static_cast<std::size_t>(workers_) + 2;
    while (!walked_ && shared_->running <= workers_ && jobs_.size() < most) {
        packer::sevenz::Piece piece;
        std::string error;
        lock.unlock();
        const int r = walker_.next(min_piece_, &piece, &error);
        lock.lock();
        if (r <= 0) {
            walked_ = true;
            walk_error_ = error;
            return;
        }
        pieces_.push_back(piece);
        jobs_.push_back(std::make_shared<Job>(piece));
        if (!submit(jobs_.back())) return;
    }
}

long long Decoder::read(std::uint64_t pos, std::size_t n, const unsigned char** data, std::string* error) {
    Shared& sh = *shared_;
    std::unique_lock<std::mutex> lock(sh.m);
    auto hand_out = [&]() -> long long {
        const std::uint64_t at = pos - current_.at;
        *data = current_.bytes.get() + at;
        return static_cast<long long>(std::min<std::uint64_t>(n, current_.size - at));
    };
    auto fail = [&](std::string why) -> long long {  // a copy: the job holding it goes
        failed_ = why;
        cancel_all();
        *error = std::move(why);
        return -1;
    };
    if (!failed_.empty()) return fail(failed_);
    if (current_.bytes && pos >= current_.at && pos - current_.at < current_.size) return hand_out();
    if (pos < reached_) restart(pos);
    release(current_);
    for (;;) {
        top_up(lock);
        if (jobs_.empty()) {
            if (!walk_error_.empty()) return fail(walk_error_);
            if (walked_) return 0;
            // Nothing could be queued yet (the pool is still full of
            // cancelled work): try again shortly.
            sh.changed.wait_for(lock, std::chrono::milliseconds(5));
            continue;
        }
        Job& job = *jobs_.front();
        if (sh.front != &job) {
            sh.front = &job;
            sh.changed.notify_all();
        }
        if (!job.ready.empty()) {
            Window w = std::move(job.ready.front());
            job.ready.pop_front();
            job.ready_bytes -= w.size;
            reached_ = w.at + w.size;
            sh.changed.notify_all();
            if (w.at > pos) {  // cannot happen going forward; start over to be safe
                release(w);
                restart(pos);
                continue;
            }
            if (pos - w.at >= w.size) {  // skipped over
                release(w);
                continue;
            }
            current_ = std::move(w);
            return hand_out();
        }
        if (job.finished) {
            if (!job.error.empty()) return fail(job.error);
            jobs_.pop_front();
            continue;
        }
        if (job.submitted)
            sh.changed.wait(lock);
        else
            sh.changed.wait_for(lock, std::chrono::milliseconds(5));
    }
}

}  // namespace packer::sevenz
