#include "packer/pack.h"

#include <chrono>

#include "packer/common/errors.h"
#include "packer/hash.h"
#include "packer/io/sink_hash.h"
#include "packer/io/collect.h"
#include "packer/tar/tar_write.h"
#include "packer/read/reader.h"
#include "packer/sevenz/sevenz_write.h"
#include "packer/io/sink.h"
#include "packer/common/sysinfo.h"
#include "packer/zip/zip_write.h"

namespace packer {

namespace {

// The entry name shown to the UI is cleared on every way out.
struct NameReset {
    Progress& progress;
    ~NameReset() { progress.name.clear(); }
};

// Gathers what the inputs hold, less the archive being written. False with
// the reason in the result, or on a cancel.
bool collect_items(const std::vector<std::string>& inputs, const std::string& output, const PackOptions& options,
                   Progress& progress, std::vector<packer::io::Item>& items, Result& r) {
    const packer::io::Exclusions exclude = packer::io::exclusions_for(output, options.split_bytes);
    for (std::string input : inputs) {
        while (input.size() > 1 && input.back() == '/') input.pop_back();
        std::string detail;
        if (!packer::io::collect(input, name_of(input), items, exclude, progress, &detail)) {
            r.error = err::kRead;
            r.detail = detail;
            return false;
        }
    }
    if (progress.cancel.load()) {
        r.cancelled = true;
        return false;
    }
    if (items.empty()) {
        r.error = err::kNothing;
        return false;
    }
    return true;
}

// Opens the output. The tar family writes its output front to back: the
// checksums are taken from the bytes as they go out. The ZIP and 7z writers
// patch headers afterwards; their archives are read back once written.
std::unique_ptr<Sink> open_sink(const std::string& output, const PackOptions& options, HashingSink*& hashing,
                                Result& r) {
    std::string message;
    std::unique_ptr<Sink> sink = Sink::open(output, options.split_bytes, &message);
    if (!sink) {
        r.error = err::kWrite;
        r.detail = message;
        return sink;
    }
    if (options.checksums && options.format != Format::Zip && options.format != Format::SevenZ) {
        auto tee = std::make_unique<HashingSink>(std::move(sink));
        hashing = tee.get();
        sink = std::move(tee);
    }
    return sink;
}

// Writes the archive in its format. On a failure or a cancel the output is
// discarded and the result says why.
bool write_archive(const std::vector<packer::io::Item>& items, Sink& sink, const PackOptions& options, int level,
                   int threads, Progress& progress, Result& r) {
    switch (options.format) {
        case Format::Zip:
        case Format::SevenZ: {
            std::vector<zipw::Item> zitems;
            zitems.reserve(items.size());
            for (const auto& it : items)
                zitems.push_back({it.src, it.name, it.size, it.mtime, it.mode, it.is_dir ? 1 : it.is_link ? 2 : 0});
            const bool zip = options.format == Format::Zip;
            const Result w = zip ? zipw::write(zitems, &sink, level, options.password, threads, &progress)
                                 : ::sevenz::write(zitems, sink, level, threads, &progress);
            r.entries = w.entries;
            if (!zip) r.threads = w.threads;  // the 7z writer picks its own count
            if (!w.ok) {
                r.cancelled = w.cancelled || progress.cancel.load();
                r.error = w.error;
                r.detail = w.detail;
                if (r.error == err::kWrite && r.detail.empty()) r.detail = sink.failure();
                sink.discard();
                return false;
            }
            break;
        }
        default:
            if (!packer::tar::write_tar(items, sink, options.format, level, threads, progress, r)) {
                if (progress.cancel.load()) r.cancelled = true;
                if (r.error == err::kWrite && r.detail.empty()) r.detail = sink.failure();
                sink.discard();
                return false;
            }
            break;
    }
    return true;
}

// Puts the written archive (or its volumes) in place and notes their size.
// A cancel that came while the last bytes were written still counts:
// nothing has been published yet.
bool publish(Sink& sink, const std::string& output, Progress& progress, Result& r) {
    if (progress.cancel.load()) {
        r.cancelled = true;
        sink.discard();
        return false;
    }
    if (!sink.commit(&r.parts)) {
        r.error = err::kWrite;
        r.detail = sink.failure();
        if (r.detail.empty()) r.detail = "Archiv nicht abschliessbar";
        return false;
    }
    r.path = r.parts.empty() ? output : r.parts.front();
    r.bytes_out = 0;
    for (const auto& part : r.parts) r.bytes_out += read::size_on_disk(part);
    return true;
}

// The archive's checksums, from the bytes as they went out or by reading
// it back, and the time that took.
void take_checksums(const PackOptions& options, HashingSink* hashing, Progress& progress, Result& r) {
    const auto start = std::chrono::steady_clock::now();
    if (options.checksums && !(hashing && hashing->digests(&r.md5, &r.sha256))) {
        // Reading the archive back is more work still to do.
        progress.total.fetch_add(r.bytes_out);
        hash_files(r.parts, &r.md5, &r.sha256, &progress);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    r.hash_seconds =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
        1e9;
}

}  // namespace

Result pack(const std::vector<std::string>& inputs, const std::string& output,
            const PackOptions& options, Progress* progress_in) {
    Result r;
    r.path = output;
    Progress local;
    Progress& progress = progress_in ? *progress_in : local;
    NameReset name_reset{progress};

    if (!options.password.empty() && options.format != Format::Zip) {
        r.error = err::kPasswordFormat;
        return r;
    }

    std::vector<packer::io::Item> items;
    if (!collect_items(inputs, output, options, progress, items, r)) return r;
    for (const auto& item : items) r.bytes_in += item.size;
    progress.total.exchange(r.bytes_in);
    progress.done.exchange(0);
    progress.files.exchange(0);

    HashingSink* hashing = nullptr;
    std::unique_ptr<Sink> sink = open_sink(output, options, hashing, r);
    if (!sink) return r;

    const int level = packer::io::level_for(options.format, options.strength);
    const int threads = options.threads > 0 ? options.threads : sysinfo::cores();
    r.threads = threads;
    if (!write_archive(items, *sink, options, level, threads, progress, r)) return r;
    if (!publish(*sink, output, progress, r)) return r;
    progress.name.clear();

    take_checksums(options, hashing, progress, r);
    for (const auto& item : items) r.files += item.is_dir ? 0 : 1;
    if (r.files > r.entries) r.files = r.entries;  // special files tar could not hold
    r.ok = true;
    return r;
}

}  // namespace packer
