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

    std::vector<char> buffer(kJoinBlock);
    bool stopped = false;
    bool unreadable = false;
    for (const auto& v : volumes) {
        packer::common::File in(std::fopen(v.c_str(), "rb"));
        if (!in) {
            sink->discard();
            r.error = err::kOpen;
            return r;
        }
        p.name.set(name_of(v));
        for (;;) {
            const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in.get());
            if (n == 0) {
                if (std::ferror(in.get())) stopped = unreadable = true;
                break;
            }
            if (p.cancel.load() || !sink->write(buffer.data(), n)) {
                stopped = true;
                break;
            }
            p.done.fetch_add(n);
        }
        if (stopped) break;
        p.files.fetch_add(1);
    }
    if (stopped) {
        sink->discard();
        r.cancelled = p.cancel.load();
        if (!r.cancelled) r.error = unreadable ? err::kOpen : err::kWrite;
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
