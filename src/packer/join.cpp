// Joining the volumes of a split set back into one file.
#include <cstdio>
#include <memory>
#include <vector>

#include "packer/common/errors.h"
#include "packer/formats.h"
#include "packer/hash.h"
#include "packer/read/reader.h"
#include "packer/unpack.h"
#include "packer/common/handles.h"
#include "packer/io/sink.h"

namespace packer {

namespace {

constexpr std::size_t kJoinBlock = 4 * 1024 * 1024;

// How copying the volumes ended.
enum class Copied { All, Unopened, Unreadable, Stopped };

// Appends the volumes to the sink in order, with progress; ends early at a
// volume that does not open or read, a cancel, or a failing write (Stopped).
Copied copy_volumes(const std::vector<std::string>& volumes, Sink& sink, Progress& p) {
    std::vector<char> buffer(kJoinBlock);
    for (const auto& v : volumes) {
        packer::common::File in(std::fopen(v.c_str(), "rb"));
        if (!in) return Copied::Unopened;
        p.name.set(name_of(v));
        for (;;) {
            const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in.get());
            if (n == 0) {
                if (std::ferror(in.get())) return Copied::Unreadable;
                break;
            }
            if (p.cancel.load() || !sink.write(buffer.data(), n)) return Copied::Stopped;
            p.done.fetch_add(n);
        }
        p.files.fetch_add(1);
    }
    return Copied::All;
}

}  // namespace

Result join(const std::vector<std::string>& volumes, Progress* progress) {
    Progress own;
    Progress& p = progress ? *progress : own;
    Result r;
    std::string base;
    if (volumes.empty() || !split_parts(volumes.front(), nullptr, &base)) {
        r.error = err::kOpen;
        return r;
    }
    std::uint64_t total = 0;
    for (const auto& v : volumes) total += read::size_on_disk(v);
    // Copying, then reading the joined file back for its checksums.
    p.total.exchange(2 * total);
    p.done.exchange(0);

    const std::string output = unique_path(parent_of(base), name_of(base), "", false);
    std::string message;
    std::unique_ptr<Sink> sink = Sink::open(output, 0, &message);
    if (!sink) {
        r.error = err::kWrite;
        r.detail = message;
        return r;
    }

    const Copied copied = copy_volumes(volumes, *sink, p);
    if (copied == Copied::Unopened) {
        sink->discard();
        r.error = err::kOpen;
        return r;
    }
    if (copied != Copied::All) {
        sink->discard();
        r.cancelled = p.cancel.load();
        if (!r.cancelled) r.error = copied == Copied::Unreadable ? err::kOpen : err::kWrite;
        p.name.clear();
        return r;
    }
    if (!sink->commit(nullptr)) {
        r.error = err::kWrite;
        p.name.clear();
        return r;
    }
    p.name.clear();
    r.path = output;
    r.parts = {output};
    r.bytes_in = r.bytes_out = total;
    r.entries = static_cast<std::int32_t>(volumes.size());
    hash_files({output}, &r.md5, &r.sha256, &p);
    r.ok = true;
    return r;
}

}  // namespace packer
