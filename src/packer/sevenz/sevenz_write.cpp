// The 7z writer: reads the items in packing order into large blocks,
// compresses the blocks on the pool and joins them into one LZMA2 stream
// per folder (machine code in a folder of its own, behind the branch
// converter), then writes the header and patches the signature header at
// the start.
#include "packer/sevenz/sevenz_write.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "packer/common/errors.h"
#include "packer/common/handles.h"
#include "packer/io/input_file.h"
#include "packer/common/pool.h"
#include "packer/sevenz/bcj.h"
#include "packer/sevenz/block_write.h"
#include "packer/sevenz/header_write.h"
#include "packer/sevenz/order_write.h"
#include "packer/sevenz/settings_write.h"
#include "packer/common/sysinfo.h"

namespace packer::sevenz {

namespace {

constexpr std::size_t kReadSize = 1 << 20;
constexpr std::uint64_t kMinBlock = 1 << 20;
// Below this a header stays plain: compressing it would save a few dozen
// bytes, and a plain one can be read straight from the file.
constexpr std::size_t kCompressHeaderFrom = 4096;

struct BlockOut {
    Bytes bytes;
    bool ok = false;
    std::size_t folder = 0;
    std::uint64_t file_bytes = 0;  // file data that went into the block
};

class Writer {
public:
    Writer(Sink& sink, packer::Progress& progress, const Settings& settings, std::uint64_t expected, int threads)
        : sink_(sink),
          progress_(progress),
          settings_(settings),
          left_(expected),
          pool_(threads) {
        target_ = next_target();
        block_.reserve(target_);
        read_buffer_.resize(kReadSize);
    }

    bool ok() const { return ok_; }
    bool encode_failed() const { return encode_failed_; }
    // The input that could not be read, with the reason; empty otherwise.
    const std::string& input_error() const { return input_error_; }
    std::uint64_t packed() const {
        std::uint64_t sum = 0;
        for (const FolderRec& f : folders_) sum += f.packed;
        return sum;
    }
    const std::vector<FolderRec>& folders() const { return folders_; }
    void fail() { ok_ = false; }

    // Data from here on goes into a new folder, with or without the branch
    // converter. The folder is only created once data arrives.
    void start_folder(bool bcj) {
        if (open_) flush(true);
        open_ = false;
        bcj_wanted_ = bcj;
    }

    // Adds one item's data to the stream and fills size, crc and folder.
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
        packer::common::Fd fd(packer::io::open_regular(item.src, error));
        if (error != 0) input_failed(item, error);
        if (!fd.ok()) return;
        while (ok_ && !progress_.cancel.load()) {
            const std::size_t n = packer::io::read_full(fd.get(), read_buffer_.data(), read_buffer_.size(), error);
            if (error != 0) input_failed(item, error);
            if (n == 0 || error != 0) break;
            file_bytes_ += n;  // before take: a block it completes carries them
            take(read_buffer_.data(), n, rec);
        }
    }

    // Flushes the last block, waits for all of them and writes the final
    // one with its end marker.
    void finish() {
        if (open_) flush(true);
        pool_.finish();
        if (pending_ && ok_) put(*pending_);
        pending_.reset();
    }

private:
    void input_failed(const zipw::Item& item, int error) {
        ok_ = false;
        if (input_error_.empty()) input_error_ = item.name + ": " + std::strerror(error);
    }

    void take(const unsigned char* data, std::size_t length, FileRec& rec) {
        if (length == 0) return;
        if (!open_) {
            folders_.push_back(FolderRec{bcj_wanted_, 0, 0});
            open_ = true;
            converter_ = X86Converter();
        }
        rec.folder = folders_.size() - 1;
        folders_.back().unpacked += length;
        rec.crc = static_cast<std::uint32_t>(crc32(rec.crc, data, static_cast<uInt>(length)));
        rec.size += length;
        left_ -= std::min<std::uint64_t>(left_, length);
        while (length > 0) {
            const std::size_t n = std::min(length, target_ - block_.size());
            block_.insert(block_.end(), data, data + n);
            data += n;
            length -= n;
            if (block_.size() >= target_) flush(false);
        }
    }

    // The size of the next block. Towards the end the blocks get smaller,
    // each about an equal share of what is left, so that the workers run
    // out of work at about the same time instead of one of them finishing
    // a whole block alone. A single worker has nobody to wait for.
    std::size_t next_target() const {
        const std::uint64_t workers = static_cast<std::uint64_t>(pool_.workers());
        const std::uint64_t most = settings_.block;
        if (workers < 2) return settings_.block;
        const std::uint64_t floor =
            std::min<std::uint64_t>(std::max<std::uint64_t>(kMinBlock, most / 8), most);
        return static_cast<std::size_t>(std::clamp<std::uint64_t>(left_ / workers, floor, most));
    }

    // Submits the block in progress; `last` when it ends its folder.
    void flush(bool last) {
        if (block_.empty()) return;
        target_ = next_target();
        Bytes next;
        next.reserve(target_);
        if (folders_.back().bcj) {
            // The converter runs here, in stream order, so that it converts
            // exactly as the reader's converter will undo it. An opcode at
            // the very end waits for its operand in the next block.
            const std::size_t done = converter_.encode(block_.data(), block_.size());
            if (!last) {
                next.assign(block_.begin() + static_cast<std::ptrdiff_t>(done), block_.end());
                block_.resize(done);
            }
        }
        auto chunk = std::make_shared<const Bytes>(std::move(block_));
        block_ = std::move(next);

        auto out = std::make_shared<BlockOut>();
        out->folder = folders_.size() - 1;
        out->file_bytes = file_bytes_;
        file_bytes_ = 0;
        const lzma_options_lzma options = folders_.back().bcj ? settings_.code : settings_.other;
        const std::atomic<bool>* cancel = &progress_.cancel;
        pool_.submit(
            [chunk, out, options, cancel]() mutable {
                out->ok = compress_block(*chunk, options, cancel, out->bytes);
                // The input is not needed while waiting for delivery.
                chunk.reset();
            },
            [this, out] { deliver(out); });
    }

    // In submission order, on this thread: a block followed by another of
    // the same folder loses its end marker, so that a folder's blocks read
    // as one LZMA2 stream.
    void deliver(const std::shared_ptr<BlockOut>& out) {
        if (!out->ok) {
            if (!progress_.cancel.load()) encode_failed_ = true;
            ok_ = false;
        }
        if (!ok_) return;
        if (pending_) {
            Bytes& prev = pending_->bytes;
            if (pending_->folder == out->folder && !prev.empty() && prev.back() == 0x00) prev.pop_back();
            put(*pending_);
        }
        pending_ = out;
    }

    void put(const BlockOut& block) {
        if (!sink_.write(block.bytes.data(), block.bytes.size())) ok_ = false;
        folders_[block.folder].packed += block.bytes.size();
        // Progress counts the file data of blocks that are in the archive.
        progress_.done.fetch_add(block.file_bytes);
    }

    Sink& sink_;
    packer::Progress& progress_;
    const Settings settings_;
    std::uint64_t left_;         // bytes expected that are not in a block yet
    std::size_t target_ = 0;     // size of the block being filled
    Bytes block_;
    Bytes read_buffer_;
    std::shared_ptr<BlockOut> pending_;
    bool ok_ = true;
    bool encode_failed_ = false;
    std::string input_error_;
    std::uint64_t file_bytes_ = 0;  // file data in the block being filled

    std::vector<FolderRec> folders_;
    bool open_ = false;        // the last folder takes data
    bool bcj_wanted_ = false;  // for the next folder
    X86Converter converter_;
    // Last, so that it is destroyed first: its workers finish while the
    // rest is still alive.
    pcompress::OrderedPool pool_;
};

// The header as one LZMA2 stream; empty when the header is small or the
// encoder fails.
Bytes compress_header(const Bytes& head, const lzma_options_lzma& settings, lzma_options_lzma* used) {
    if (head.size() < kCompressHeaderFrom) return {};
    lzma_options_lzma options = settings;
    options.dict_size = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(head.size(), LZMA_DICT_SIZE_MIN, options.dict_size));
    Bytes out;
    if (!compress_block(head, options, nullptr, out)) return {};
    *used = options;
    return out;
}

// Writes the header behind the `packed` bytes of packed streams: when that
// makes it smaller, compressed as one more packed stream followed by the
// short header that points at it. Returns the header the start header
// must point at and where it is (after the start header), or false when
// the sink fails.
bool write_header(Sink& sink, const Bytes& plain, const lzma_options_lzma& settings, std::uint64_t packed,
                  Bytes* head, std::uint64_t* offset) {
    *head = plain;
    *offset = packed;
    lzma_options_lzma used{};
    const Bytes compressed = compress_header(plain, settings, &used);
    if (!compressed.empty()) {
        Bytes encoded = encoded_header(packed, compressed.size(), plain.size(), crc_of(plain.data(), plain.size()),
                                       dict_byte(used.dict_size));
        if (encoded.size() + compressed.size() < plain.size()) {
            if (!sink.write(compressed.data(), compressed.size())) return false;
            *head = std::move(encoded);
            *offset += compressed.size();
        }
    }
    return sink.write(head->data(), head->size());
}

// The LZMA2 settings of a level and how many workers may encode at once
// (each holds its encoder and a few blocks); false with r's error when the
// library refuses them.
bool choose_settings(int level, int threads, Settings* settings, packer::Result& r) {
    if (!settings_for(level, settings)) {
        r.error = packer::err::kFormat;
        r.detail = "LZMA2-Voreinstellung " + std::to_string(level) + " abgelehnt";
        return false;
    }
    std::uint64_t encoder_memory = 0;
    for (const lzma_options_lzma* options : {&settings->code, &settings->other}) {
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, const_cast<lzma_options_lzma*>(options)},
                                  {LZMA_VLI_UNKNOWN, nullptr}};
        encoder_memory = std::max(encoder_memory, lzma_raw_encoder_memusage(filters));
    }
    if (encoder_memory == UINT64_MAX) {
        r.error = packer::err::kFormat;
        r.detail = "LZMA2-Einstellungen abgelehnt";
        return false;
    }
    // Per worker: its encoder, and the blocks it holds (its input and its
    // output, and the next block being filled).
    const int budget = sysinfo::threads_for(encoder_memory + 3ull * settings->block);
    r.threads = std::max(1, std::min(threads, budget));
    return true;
}

// Feeds the items to the writer in the planned order (a new folder where
// the kind of data changes), with their records for the header; stops at a
// cancel or a failure.
std::vector<FileRec> write_items(const std::vector<zipw::Item>& items, Writer& w, packer::Progress& prog,
                                 packer::Result& r) {
    const std::vector<Planned> order = plan(items, prog.cancel);
    std::vector<FileRec> records;
    records.reserve(items.size());
    Group group = Group::Folder;
    for (const Planned& p : order) {
        if (prog.cancel.load() || !w.ok()) break;
        if (p.group != group && p.group != Group::Folder) w.start_folder(p.group == Group::Executable);
        group = p.group;
        const zipw::Item& item = items[p.item];
        prog.name.set(item.name);
        FileRec rec;
        rec.name = item.name;
        rec.is_dir = item.kind == 1;
        rec.mtime = item.mtime;
        rec.attributes = attributes_for(item.mode, rec.is_dir);
        rec.crc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
        w.add_item(item, rec);
        rec.has_stream = rec.size > 0;
        if (!rec.is_dir) prog.files.fetch_add(1);
        records.push_back(std::move(rec));
        ++r.entries;
    }
    return records;
}

}  // namespace

}  // namespace packer::sevenz

namespace sevenz {

packer::Result write(const std::vector<zipw::Item>& items, Sink& sink, int level, int threads,
                     packer::Progress* progress) {
    using namespace packer::sevenz;
    packer::Result r;
    packer::Progress local;
    packer::Progress& prog = progress ? *progress : local;

    Settings settings;
    if (!choose_settings(level, threads, &settings, r)) return r;

    const auto start = placeholder();
    std::uint64_t expected = 0;
    for (const auto& item : items) expected += item.size;
    Writer w(sink, prog, settings, expected, r.threads);
    if (!sink.write(start.data(), start.size())) w.fail();

    const std::vector<FileRec> records = write_items(items, w, prog, r);
    if (!prog.cancel.load() && w.ok()) w.finish();
    if (prog.cancel.load()) {
        r.cancelled = true;
        return r;
    }
    if (!w.ok()) {
        r.error = w.input_error().empty() ? packer::err::kWrite : packer::err::kRead;
        if (w.encode_failed()) r.detail = "LZMA2-Kompression fehlgeschlagen";
        if (!w.input_error().empty()) r.detail = w.input_error();
        return r;
    }

    const Bytes plain = header(records, w.folders(), dict_byte(settings.code.dict_size));
    Bytes head;
    std::uint64_t head_offset = 0;
    if (!write_header(sink, plain, settings.other, w.packed(), &head, &head_offset)) {
        r.error = packer::err::kWrite;
        return r;
    }
    const auto final_start = start_header(head_offset, head);
    if (!sink.patch(0, final_start.data(), final_start.size())) {
        r.error = packer::err::kWrite;
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace sevenz
