// Engine-internal: one entry of an extraction. Our own refusals first
// (names leading out, device nodes, hard links to anything but a file
// extracted before, paths through links), then the library's disk writer
// below the held temporary folder; every result of the writer counts.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <vector>

#include "packer/common/types.h"
#include "packer/extract/room.h"
#include "packer/read/feed.h"

namespace packer::unpacking {

// The disk writer's protections; the link check (SECURE_SYMLINKS) may wait
// for the first link among the entries.
constexpr int kExtractFlags = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                              ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS;

// One extraction as asked.
struct Job {
    std::string archive;
    std::string target;
    const std::string& password;
    Progress& p;
    const std::vector<std::string>* selection;
};

// Where the entries go. Normally the thread's own working folder is the
// held temporary folder and the library gets relative names. Where the
// system refuses a working folder of our own (some sandboxes forbid
// unshare), the library gets the folder's resolved path in front of every
// name instead; that path is only as safe as the folders above it.
struct Base {
    int fd = -1;         // the temporary folder, for our own checks
    std::string prefix;  // "" or the resolved path + "/"
    extract::RoomCache* room = nullptr;
    std::string path(const std::string& rel) const { return prefix + rel; }
};

// How one entry ended: the run goes on, or it ends (r.error or r.cancelled set).
enum class Step { Next, Stop };

// The writer's message with the system's reason when it has one.
std::string writer_text(archive* writer);

// Writes one entry (`name` is its path) below the base; the first link
// among the entries switches on the writer's link check (*links_checked).
Step write_entry(const Job& job, const Base& base, read::EntryFeed& reader, archive* writer, archive_entry* entry,
                 const std::string& name, bool* links_checked, Result& r);

}  // namespace packer::unpacking
