// Extraction into a temporary folder of our own with the library's path
// protections, plus our own refusals: absolute and drive names, "..",
// device nodes, set-user/group-id bits, hard links to anything but a file
// extracted before. Every result of the disk writer counts: a write that
// failed is never a success.
#include "packer/unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "packer/common/errors.h"
#include "packer/common/owners.h"
#include "packer/formats.h"
#include "packer/extract/place.h"
#include "packer/extract/room.h"
#include "packer/read/feed.h"
#include "packer/read/reader.h"
#include "packer/unpack_entry.h"

namespace fs = std::filesystem;

namespace packer {

namespace {

using unpacking::Base;
using unpacking::Job;
using unpacking::kExtractFlags;
using unpacking::Step;
using unpacking::write_entry;
using unpacking::writer_text;

// The symbolic-link check walks every component of every path with a system
// call each. Our temporary folder is 0700 and nobody else writes into it, so
// until the archive itself has made a link there is none the check could
// find: it is switched on with the first one (write_entry). (Without that
// guarantee the check would be needed from the start.)
constexpr int kFlagsBeforeAnyLink = kExtractFlags & ~ARCHIVE_EXTRACT_SECURE_SYMLINKS;

using WriterPtr = common::ArchiveWrite;

// `wanted` holds the selection already normalised with norm_entry.
bool selected(const std::string& name, const std::vector<std::string>& wanted) {
    const std::string entry = norm_entry(name);
    for (const auto& want : wanted) {
        if (entry == want) return true;
        if (entry.size() > want.size() && entry.compare(0, want.size(), want) == 0 && entry[want.size()] == '/')
            return true;
    }
    return false;
}

// Reads the archive to its end, writing below the working folder.
// True at the end of the archive with every entry written or skipped.
bool extract_all(const Job& job, const Base& base, read::Reader& archive_reader, archive* writer, Result& r) {
    const bool filter = job.selection && !job.selection->empty();
    std::vector<std::string> wanted;
    if (filter)
        for (const auto& s : *job.selection) wanted.push_back(norm_entry(s));
    read::EntryFeed reader(archive_reader, !job.password.empty(), archive_reader.library_decompresses(),
                     [&](const std::string& name) { return !filter || selected(name, wanted); });
    bool links_checked = false;
    archive_entry* entry = nullptr;
    std::string name;
    for (;;) {
        if (job.p.cancel.load()) {
            r.cancelled = true;
            return false;
        }
        const int h = reader.next_header(&entry, &name);
        if (h == ARCHIVE_EOF) return true;
        if (h != ARCHIVE_OK) {
            r.detail = reader.failure_detail();
            r.error = reader.failure_key();
            return false;
        }
        job.p.name.set(name);
        job.p.done.exchange(reader.consumed());
        if (write_entry(job, base, reader, writer, entry, name, &links_checked, r) == Step::Stop) return false;
    }
}

// The path of the folder held by `fd`, resolved, with a "/" behind; only
// when that path leads to the very folder right now.
bool resolved_prefix(int fd, std::string* prefix) {
    std::error_code ec;
    const fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    struct stat by_path {}, held {};
    if (ec || ::lstat(path.c_str(), &by_path) != 0 || ::fstat(fd, &held) != 0 || by_path.st_dev != held.st_dev ||
        by_path.st_ino != held.st_ino) {
        errno = ec ? ec.value() : ESTALE;
        return false;
    }
    *prefix = path.string() + "/";
    return true;
}

// The whole extraction. Runs on a thread of its own whose working folder
// (unshared from the rest of the program) is the held temporary folder, so
// the library's relative names can only land below it.
Result run(const Job& job) {
    Result r;
    r.path = job.target;
    const bool own_folder = ::unshare(CLONE_FS) == 0;
    extract::Landing landing;
    if (!extract::open_landing(job.target, &landing, &r.error, &r.detail)) return r;

    read::Opened opened = read::open_reader(job.archive, job.password);
    job.p.total.exchange(opened.total);
    if (!opened.reader) {
        r.error = opened.error;
        r.detail = opened.detail;
        extract::abandon(landing);
        return r;
    }
    Base base;
    base.fd = landing.part->get();
    extract::RoomCache room;
    base.room = &room;
    if (own_folder ? ::fchdir(base.fd) != 0 : !resolved_prefix(base.fd, &base.prefix)) {
        r.error = err::kWrite;
        r.detail = landing.part_name + ": " + std::strerror(errno);
        extract::abandon(landing);
        return r;
    }
    // Made here, on this thread: the writer reads the umask, which is this
    // thread's own (when unshared).
    WriterPtr writer(archive_write_disk_new());
    const int flags = own_folder ? kFlagsBeforeAnyLink : kFlagsBeforeAnyLink & ~ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS;
    if (!writer || archive_write_disk_set_options(writer.get(), flags) != ARCHIVE_OK ||
        archive_write_disk_set_standard_lookup(writer.get()) != ARCHIVE_OK) {
        r.error = err::kWrite;
        r.detail = job.target + ": " + (writer ? writer_text(writer.get()) : std::strerror(ENOMEM));
        writer.reset();
        extract::abandon(landing);
        return r;
    }

    bool ok = extract_all(job, base, *opened.reader, writer.get(), r);
    opened.reader.reset();
    // Closing applies the folders' deferred permissions and times.
    if (ok && archive_write_close(writer.get()) != ARCHIVE_OK) {
        r.error = err::kWrite;
        r.detail = job.target + ": " + writer_text(writer.get());
        ok = false;
    }
    writer.reset();
    if (ok && !extract::land(landing, &r.detail)) {
        r.error = err::kWrite;
        ok = false;
    }
    if (!ok) {
        extract::abandon(landing);
        return r;
    }
    r.bytes_out = r.bytes_in;
    r.ok = true;
    return r;
}

}  // namespace

Result unpack(const std::string& archive_path, const std::string& target, const std::string& password,
              Progress* progress, const std::vector<std::string>* selection) {
    Progress own;
    Progress& p = progress ? *progress : own;
    p.done.exchange(0);
    p.files.exchange(0);
    std::error_code ec;
    const fs::path absolute = fs::absolute(archive_path, ec);
    const Job job{ec ? archive_path : absolute.string(), target, password, p, selection};
    Result r;
    try {
        std::thread worker([&] { r = run(job); });
        worker.join();
    } catch (const std::system_error& e) {
        r = Result();
        r.path = target;
        r.error = err::kWrite;
        r.detail = e.what();
    }
    p.name.clear();
    return r;
}

}  // namespace packer
