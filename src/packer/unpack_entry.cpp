// One entry of an extraction: refused, or aimed below the temporary
// folder, given room, and written with its data by the library's writer.
#include "packer/unpack_entry.h"

#include <cerrno>
#include <cstring>

#include "packer/common/errors.h"
#include "packer/common/owners.h"
#include "packer/extract/names.h"
#include "packer/extract/room.h"

namespace packer::unpacking {

namespace {

constexpr std::size_t kSkippedNamesKept = 5;

std::string hardlink_name(archive_entry* e) {
    if (const char* u = archive_entry_hardlink_utf8(e)) return u;
    if (const char* raw = archive_entry_hardlink(e)) return raw;
    return "";
}

// An entry the writer refused for itself alone (its path protections, a
// name the file system does not take) as opposed to a failing system
// (full, read-only, out of descriptors or memory), which ends the
// extraction: errors not known to belong to the entry count as the system's.
bool refused_entry(int err) {
    constexpr int kLibraryOwn = -1;  // the library's number for its own refusals
    switch (err) {
        case 0:
        case kLibraryOwn:
        case ENAMETOOLONG:
        case EILSEQ:
        case EINVAL:
        case EEXIST:
        case EISDIR:
        case ENOTDIR:
        case ENOTEMPTY:
        case ELOOP:
        case EPERM:
            return true;
        default:
            return false;
    }
}

void skip(Result& r, const std::string& name, const std::string& why) {
    ++r.skipped;
    if (r.skipped_names.size() < kSkippedNamesKept) r.skipped_names.push_back(name);
    r.detail = name + ": " + why;
}

// How a step of one entry ended: go on with the entry, skip it (said in
// the result), or stop the run.
enum class Gate { Go, Skip, Stop };

// Where one entry goes: its path below the base, and for a hard link the
// path of its target.
struct Aim {
    std::string rel;
    std::string link;      // the target as the archive names it ("" for none)
    std::string link_rel;  // the target below the base
};

// Refuses what may not be extracted (names leading out, device nodes, hard
// links to anything but a file extracted before) and rewrites the entry's
// names below the base. Skip also for the extraction folder itself.
Gate aim_entry(const Base& base, archive_entry* entry, const std::string& name, Aim* aim, Result& r) {
    std::string why;
    if (!extract::relative_name(name, &aim->rel, &why)) {
        skip(r, name, why);
        return Gate::Skip;
    }
    if (aim->rel.empty()) return Gate::Skip;  // the extraction folder itself, nothing to say
    const mode_t type = archive_entry_filetype(entry);
    if (type == AE_IFCHR || type == AE_IFBLK || type == AE_IFSOCK) {
        skip(r, name, "Geraetedatei nicht entpackt");
        return Gate::Skip;
    }
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 01777);
    // A name without a UTF-8 form (bytes of some other encoding) keeps its
    // bytes: converting it would fail and lose the entry.
    if (archive_entry_pathname_utf8(entry))
        archive_entry_update_pathname_utf8(entry, base.path(aim->rel).c_str());
    else
        archive_entry_copy_pathname(entry, base.path(aim->rel).c_str());

    aim->link = hardlink_name(entry);
    if (aim->link.empty()) return Gate::Go;
    if (!extract::relative_name(aim->link, &aim->link_rel, &why) || aim->link_rel.empty()) {
        skip(r, name, "Verknuepfung nach draussen nicht entpackt");
        return Gate::Skip;
    }
    // Only a file extracted before: a hard link to a symbolic link would
    // let the entry's data be written wherever that link points.
    if (aim->link_rel == aim->rel || !extract::plain_file(base.fd, aim->link_rel)) {
        skip(r, name, "Verknuepfung zeigt nicht auf eine entpackte Datei");
        return Gate::Skip;
    }
    if (archive_entry_hardlink_utf8(entry))
        archive_entry_update_hardlink_utf8(entry, base.path(aim->link_rel).c_str());
    else
        archive_entry_copy_hardlink(entry, base.path(aim->link_rel).c_str());
    return Gate::Go;
}

// Clears the way to the entry's place: what stands in the way is moved
// aside or the entry is skipped.
Gate clear_way(const Base& base, bool folder, const std::string& name, const Aim& aim, Result& r) {
    std::string lost;
    int err = 0;
    switch (extract::make_room(base.fd, aim.rel, folder && aim.link.empty(), &lost, &err, base.room)) {
        case extract::Room::Free: break;
        case extract::Room::ThroughLink: skip(r, name, "Pfad fuehrt durch einen symbolischen Link"); return Gate::Skip;
        case extract::Room::FolderInWay: skip(r, name, "Ordner gleichen Namens vorhanden"); return Gate::Skip;
        case extract::Room::Failed:
            r.error = err::kWrite;
            r.detail = name + ": " + std::strerror(err);
            return Gate::Stop;
    }
    if (!lost.empty()) {
        skip(r, lost, "durch einen Ordner gleichen Namens ersetzt");
        if (r.entries > 0) --r.entries;
        // The file that went may be the one a hard link points to.
        if (!aim.link.empty() && !extract::plain_file(base.fd, aim.link_rel)) {
            skip(r, name, "Verknuepfung zeigt nicht auf eine entpackte Datei");
            return Gate::Skip;
        }
    }
    return Gate::Go;
}

// The entry's header to the writer; what it refuses for this entry alone
// is skipped.
Gate write_header(archive* writer, archive_entry* entry, const std::string& name, Result& r) {
    const int h = archive_write_header(writer, entry);
    if (h == ARCHIVE_FAILED && refused_entry(archive_errno(writer))) {
        skip(r, name, writer_text(writer));
        return Gate::Skip;
    }
    if (h != ARCHIVE_OK) {
        r.error = err::kWrite;
        r.detail = name + ": " + writer_text(writer);
        return Gate::Stop;
    }
    return Gate::Go;
}

// Copies the entry's data (at most `declared` bytes when that is known,
// -1 otherwise) to the writer, with progress and cancel.
Step copy_data(const Job& job, read::EntryFeed& reader, archive* writer, archive_entry* entry,
               const std::string& name, la_int64_t declared, Result& r) {
    // The writer sets the size to 0 when it opened no file (folders, links):
    // then there is nothing to copy. The data is still read to its end, as
    // that is where the reader reports a link target it found damaged.
    const bool has_file = !(archive_entry_size_is_set(entry) && archive_entry_size(entry) == 0);
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        std::int64_t offset = 0;
        const int d = reader.data_block(&block, &size, &offset);
        if (d == ARCHIVE_EOF) return Step::Next;
        if (d != ARCHIVE_OK) {
            // Our own checks already name the entry; the library's do not.
            const std::string why = reader.failure_detail();
            r.detail = why.rfind(name + ": ", 0) == 0 ? why : name + ": " + why;
            r.error = reader.failure_key();
            return Step::Stop;
        }
        if (!has_file) continue;
        if (offset < 0 || (declared >= 0 && static_cast<std::uint64_t>(offset) + size >
                                                static_cast<std::uint64_t>(declared))) {
            r.error = err::kDamaged;
            r.detail = name + ": Daten reichen ueber die angegebene Groesse hinaus";
            return Step::Stop;
        }
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK) {
            r.error = err::kWrite;
            r.detail = name + ": " + writer_text(writer);
            return Step::Stop;
        }
        job.p.done.exchange(reader.consumed());
        if (job.p.cancel.load()) {
            r.cancelled = true;
            return Step::Stop;
        }
    }
}

}  // namespace

std::string writer_text(archive* writer) {
    const int err = archive_errno(writer);
    std::string text = err_text(writer);
    if (err > 0) text += std::string(" (") + std::strerror(err) + ")";
    return text;
}

Step write_entry(const Job& job, const Base& base, read::EntryFeed& reader, archive* writer, archive_entry* entry,
                 const std::string& name, bool* links_checked, Result& r) {
    Aim aim;
    if (aim_entry(base, entry, name, &aim, r) != Gate::Go) return Step::Next;
    const mode_t type = archive_entry_filetype(entry);
    const Gate room = clear_way(base, type == AE_IFDIR, name, aim, r);
    if (room != Gate::Go) return room == Gate::Stop ? Step::Stop : Step::Next;

    if (!*links_checked && type == AE_IFLNK) {
        archive_write_disk_set_options(writer, base.prefix.empty() ? kExtractFlags
                                                                   : kExtractFlags & ~ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
        *links_checked = true;
    }
    const bool size_known = archive_entry_size_is_set(entry);
    const la_int64_t declared = size_known ? archive_entry_size(entry) : -1;
    const Gate header = write_header(writer, entry, name, r);
    if (header != Gate::Go) return header == Gate::Stop ? Step::Stop : Step::Next;
    if (copy_data(job, reader, writer, entry, name, declared, r) == Step::Stop) return Step::Stop;

    if (archive_write_finish_entry(writer) != ARCHIVE_OK) {
        r.error = err::kWrite;
        r.detail = name + ": " + writer_text(writer);
        return Step::Stop;
    }
    if (type != AE_IFDIR) {
        job.p.files.fetch_add(1);
        ++r.files;
    }
    ++r.entries;
    r.bytes_in += declared > 0 ? static_cast<std::uint64_t>(declared) : 0;
    return Step::Next;
}


}  // namespace packer::unpacking
