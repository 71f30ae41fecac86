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

    const packer::io::Exclusions exclude = packer::io::exclusions_for(output, options.split_bytes);
    std::vector<packer::io::Item> items;
    for (std::string input : inputs) {
        while (input.size() > 1 && input.back() == '/') input.pop_back();
        std::string detail;
        if (!packer::io::collect(input, name_of(input), items, exclude, progress, &detail)) {
            r.error = err::kRead;
            r.detail = detail;
            return r;
        }
    }
    if (progress.cancel.load()) {
        r.cancelled = true;
        return r;
    }
    if (items.empty()) {
        r.error = err::kNothing;
        return r;
    }

    for (const auto& item : items) r.bytes_in += item.size;
    progress.total.exchange(r.bytes_in);
    progress.done.exchange(0);
    progress.files.exchange(0);

    std::string message;
    std::unique_ptr<Sink> sink = Sink::open(output, options.split_bytes, &message);
    if (!sink) {
        r.error = err::kWrite;
        r.detail = message;
        return r;
    }
    // The tar family writes its output front to back: the checksums are
    // taken from the bytes as they go out. The ZIP and 7z writers patch
    // headers afterwards; their archives are read back once written.
    HashingSink* hashing = nullptr;
    if (options.checksums && options.format != Format::Zip && options.format != Format::SevenZ) {
        auto tee = std::make_unique<HashingSink>(std::move(sink));
        hashing = tee.get();
        sink = std::move(tee);
    }

    const int level = packer::io::level_for(options.format, options.strength);
    const int threads = options.threads > 0 ? options.threads : sysinfo::cores();
    r.threads = threads;

    switch (options.format) {
        case Format::Zip:
        case Format::SevenZ: {
            std::vector<zipw::Item> zitems;
            zitems.reserve(items.size());
            for (const auto& it : items)
                zitems.push_back({it.src, it.name, it.size, it.mtime, it.mode, it.is_dir ? 1 : it.is_link ? 2 : 0});
            const bool zip = options.format == Format::Zip;
            const Result w = zip ? zipw::write(zitems, sink.get(), level, options.password, threads, &progress)
                                 : ::sevenz::write(zitems, *sink, level, threads, &progress);
            r.entries = w.entries;
            if (!zip) r.threads = w.threads;  // the 7z writer picks its own count
            if (!w.ok) {
                r.cancelled = w.cancelled || progress.cancel.load();
                r.error = w.error;
                r.detail = w.detail;
                if (r.error == err::kWrite && r.detail.empty()) r.detail = sink->failure();
                sink->discard();
                return r;
            }
            break;
        }
        default:
            if (!packer::tar::write_tar(items, *sink, options.format, level, threads, progress, r)) {
                if (progress.cancel.load()) r.cancelled = true;
                if (r.error == err::kWrite && r.detail.empty()) r.detail = sink->failure();
                sink->discard();
                return r;
            }
            break;
    }

    // A cancel that came while the last bytes were written still counts:
    // nothing has been published yet.
    if (progress.cancel.load()) {
        r.cancelled = true;
        sink->discard();
        return r;
    }
    if (!sink->commit(&r.parts)) {
        r.error = err::kWrite;
        r.detail = sink->failure();
        if (r.detail.empty()) r.detail = "Archiv nicht abschliessbar";
        return r;
    }
    r.path = r.parts.empty() ? output : r.parts.front();
    r.bytes_out = 0;
    for (const auto& part : r.parts) r.bytes_out += read::size_on_disk(part);
    progress.name.clear();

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
    for (const auto& item : items) r.files += item.is_dir ? 0 : 1;
    if (r.files > r.entries) r.files = r.entries;  // special files tar could not hold
    r.ok = true;
    return r;
}

}  // namespace packer
