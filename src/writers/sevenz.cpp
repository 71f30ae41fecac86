// The 7z writer: reads the items in order into large blocks, compresses the
// blocks on the pool and joins them into one LZMA2 stream, then writes the
// header and patches the signature header at the start.
#include "writers/sevenz.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "store/handles.h"
#include "writers/input_file.h"
#include "writers/pool.h"
#include "writers/sevenz_block.h"
#include "writers/sevenz_header.h"
#include "writers/sysinfo.h"

namespace sevenz {

namespace {

constexpr std::size_t kReadSize = 1 << 20;
constexpr std::uint64_t kMinBlock = 1 << 20;

struct BlockOut {
    Bytes bytes;
    bool ok = false;
};

class Writer {
public:
    Writer(Sink& sink, packer::Progress& progress, const lzma_options_lzma& options, std::size_t block_size,
           int threads)
        : sink_(sink), progress_(progress), options_(options), block_size_(block_size), pool_(threads) {
        block_.reserve(block_size_);
        read_buffer_.resize(kReadSize);
    }

    bool ok() const { return ok_; }
    bool encode_failed() const { return encode_failed_; }
    // The input that could not be read, with the reason; empty otherwise.
    const std::string& input_error() const { return input_error_; }
    std::uint64_t packed() const { return packed_; }
    void fail() { ok_ = false; }

    // Adds one item's data to the stream and fills size and crc.
    void add_item(const zipw::Item& item, FileRec& rec) {
        if (item.kind == 1) return;
        if (item.kind == 2) {
            std::error_code ec;
            const std::string target = std::filesystem::read_symlink(item.src, ec).string();
            if (ec) return;
            take(reinterpret_cast<const unsigned char*>(target.data()), target.size(), rec);
            return;
        }
        // A pipe or device among the inputs has no data to pack; a file that
        // is gone or cannot be read fails the archive, which would otherwise
        // hold an empty or cut entry in its place.
        int error = 0;
        handles::Fd fd(input::open_regular(item.src, error));
        if (error != 0) input_failed(item, error);
        if (!fd.ok()) return;
        while (ok_ && !progress_.cancel.load()) {
            const std::size_t n = input::read_full(fd.get(), read_buffer_.data(), read_buffer_.size(), error);
            if (error != 0) input_failed(item, error);
            if (n == 0 || error != 0) break;
            take(read_buffer_.data(), n, rec);
            progress_.done.fetch_add(n);
        }
    }

    // Submits the block in progress, if any.
    void flush() {
        if (block_.empty()) return;
        auto chunk = std::make_shared<const Bytes>(std::move(block_));
        block_ = Bytes();
        block_.reserve(block_size_);
        auto out = std::make_shared<BlockOut>();
        const lzma_options_lzma options = options_;
        const std::atomic<bool>* cancel = &progress_.cancel;
        pool_.submit(
            [chunk, out, options, cancel]() mutable {
                out->ok = compress_block(*chunk, options, cancel, out->bytes);
                chunk.reset();  // the input is not needed while waiting for delivery
            },
            [this, out] { deliver(out); });
    }

    // Flushes the last block, waits for all of them and writes the final
    // one with its end marker.
    void finish() {
        flush();
        pool_.finish();
        if (pending_ && ok_) put(pending_->bytes);
        pending_.reset();
    }

private:
    void input_failed(const zipw::Item& item, int error) {
        ok_ = false;
        if (input_error_.empty()) input_error_ = item.name + ": " + std::strerror(error);
    }

    void take(const unsigned char* data, std::size_t length, FileRec& rec) {
        rec.crc = static_cast<std::uint32_t>(crc32(rec.crc, data, static_cast<uInt>(length)));
        rec.size += length;
        while (length > 0) {
            const std::size_t n = std::min(length, block_size_ - block_.size());
            block_.insert(block_.end(), data, data + n);
            data += n;
            length -= n;
            if (block_.size() >= block_size_) flush();
        }
    }

    // In submission order, on this thread: every block but the last loses
    // its end marker, so the blocks read as one LZMA2 stream.
    void deliver(const std::shared_ptr<BlockOut>& out) {
        if (!out->ok) {
            if (!progress_.cancel.load()) encode_failed_ = true;
            ok_ = false;
        }
        if (!ok_) return;
        if (pending_) {
            Bytes& prev = pending_->bytes;
            if (!prev.empty() && prev.back() == 0x00) prev.pop_back();
            put(prev);
        }
        pending_ = out;
    }

    void put(const Bytes& bytes) {
        if (!sink_.write(bytes.data(), bytes.size())) ok_ = false;
        packed_ += bytes.size();
    }

    Sink& sink_;
    packer::Progress& progress_;
    const lzma_options_lzma options_;
    const std::size_t block_size_;
    Bytes block_;
    Bytes read_buffer_;
    std::shared_ptr<BlockOut> pending_;
    std::uint64_t packed_ = 0;
    bool ok_ = true;
    bool encode_failed_ = false;
    std::string input_error_;
    // Last, so that it is destroyed first: its workers finish while the
    // rest is still alive.
    pcompress::OrderedPool pool_;
};

}  // namespace

packer::Result write(const std::vector<zipw::Item>& items, Sink& sink, int level, int threads,
                     packer::Progress* progress) {
    packer::Result r;
    packer::Progress local;
    packer::Progress& prog = progress ? *progress : local;

    lzma_options_lzma options{};
    if (lzma_lzma_preset(&options, static_cast<std::uint32_t>(std::clamp(level, 0, 9)))) {
        r.error = "err.format";
        r.detail = "LZMA2-Voreinstellung " + std::to_string(level) + " abgelehnt";
        return r;
    }
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    const std::uint64_t encoder_memory = lzma_raw_encoder_memusage(filters);
    if (encoder_memory == UINT64_MAX) {
        r.error = "err.format";
        r.detail = "LZMA2-Einstellungen abgelehnt";
        return r;
    }
    const std::size_t block_size =
        static_cast<std::size_t>(std::max<std::uint64_t>(3ull * options.dict_size, kMinBlock));
    const int budget = sysinfo::threads_for(encoder_memory + 2ull * block_size);
    r.threads = std::max(1, std::min(threads, budget));

    const auto start = placeholder();
    Writer w(sink, prog, options, block_size, r.threads);
    if (!sink.write(start.data(), start.size())) w.fail();

    std::vector<FileRec> records;
    records.reserve(items.size());
    for (const auto& item : items) {
        if (prog.cancel.load() || !w.ok()) break;
        prog.name.set(item.name);
        FileRec rec;
        rec.name = item.name;
        rec.is_dir = item.kind == 1;
        rec.mtime = item.mtime;
        rec.attributes = attributes_for(item.mode, rec.is_dir);
        rec.crc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
        w.add_item(item, rec);
        rec.has_stream = rec.size > 0;
        records.push_back(std::move(rec));
        prog.files.fetch_add(1);
        ++r.entries;
    }

    if (!prog.cancel.load() && w.ok()) w.finish();
    if (prog.cancel.load()) {
        r.cancelled = true;
        return r;
    }
    if (!w.ok()) {
        r.error = w.input_error().empty() ? "err.write" : "err.read";
        if (w.encode_failed()) r.detail = "LZMA2-Kompression fehlgeschlagen";
        if (!w.input_error().empty()) r.detail = w.input_error();
        return r;
    }

    const Bytes head = header(records, w.packed(), dict_byte(options.dict_size));
    if (!sink.write(head.data(), head.size())) {
        r.error = "err.write";
        return r;
    }
    const auto final_start = start_header(w.packed(), head);
    if (!sink.patch(0, final_start.data(), final_start.size())) {
        r.error = "err.write";
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace sevenz
