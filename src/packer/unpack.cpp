// Extraction into a temporary folder with the library's path protections,
// plus our own refusals: absolute and drive-letter names, device nodes,
// set-user/group-id bits, and hard links onto symbolic links.
#include "packer/unpack.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "packer/formats.h"
#include "packer/reader.h"

namespace fs = std::filesystem;

namespace packer {

namespace {

constexpr int kExtractFlags = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_NO_OVERWRITE |
                              ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT;
// The symbolic-link check walks every component of every path with a system
// call each. In the fresh folder there is nothing it could find until the
// archive itself has made a link, so it is switched on with the first one.
constexpr int kFlagsBeforeAnyLink = kExtractFlags & ~ARCHIVE_EXTRACT_SECURE_SYMLINKS;

struct WriterFree {
    void operator()(archive* a) const {
        if (a) {
            archive_write_close(a);
            archive_write_free(a);
        }
    }
};
using WriterPtr = std::unique_ptr<archive, WriterFree>;

bool unsafe_name(const std::string& name) {
    return (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() >= 2 && name[1] == ':');
}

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

std::string hardlink_name(archive_entry* e) {
    if (const char* u = archive_entry_hardlink_utf8(e)) return u;
    if (const char* raw = archive_entry_hardlink(e)) return raw;
    return "";
}

bool is_symlink_nofollow(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::uint64_t entry_size(archive_entry* e) {
    const la_int64_t s = archive_entry_size(e);
    return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

}  // namespace

Result unpack(const std::string& archive_path, const std::string& target, const std::string& password,
              Progress* progress, const std::vector<std::string>* selection) {
    Progress own;
    Progress& p = progress ? *progress : own;
    Result r;
    r.path = target;
    p.done.exchange(0);
    p.files.exchange(0);

    const std::string tmp = target + ".part";
    std::error_code ec;
    if (fs::exists(fs::symlink_status(tmp, ec))) {
        // Never mix with (or later delete) something that is already there.
        r.error = "err.write";
        r.detail = tmp + ": " + std::strerror(EEXIST);
        return r;
    }
    fs::create_directories(tmp, ec);
    if (ec) {
        r.error = "err.write";
        r.detail = ec.message();
        return r;
    }
    // Entry paths are built on the resolved folder, so the symbolic-link
    // protection only ever looks at what the archive itself created.
    const std::string root = fs::canonical(tmp, ec).string();
    auto cleanup = [&] {
        std::error_code ignored;
        fs::remove_all(tmp, ignored);
    };
    if (ec) {
        r.error = "err.write";
        r.detail = ec.message();
        cleanup();
        return r;
    }

    WriterPtr writer(archive_write_disk_new());
    bool links_checked = false;
    archive_write_disk_set_options(writer.get(), kFlagsBeforeAnyLink);
    archive_write_disk_set_standard_lookup(writer.get());

    Opened opened = open_reader(archive_path, password);
    p.total.exchange(opened.total);
    if (!opened.reader) {
        r.detail = opened.detail;
        r.error = opened.error;
        cleanup();
        return r;
    }
    std::unique_ptr<Reader>& reader = opened.reader;

    const bool filter = selection && !selection->empty();
    std::vector<std::string> wanted;
    if (filter)
        for (const auto& s : *selection) wanted.push_back(norm_entry(s));
    archive_entry* entry = nullptr;
    for (;;) {
        if (p.cancel.load()) {
            r.cancelled = true;
            break;
        }
        const int h = reader->next_header(&entry);
        if (h == ARCHIVE_EOF) {
            writer.reset();
            reader.reset();
            if (::rename(tmp.c_str(), target.c_str()) != 0) {
                r.error = "err.write";
                r.detail = std::strerror(errno);
                cleanup();
                return r;
            }
            r.bytes_out = r.bytes_in;
            r.ok = true;
            p.name.clear();
            return r;
        }
        if (h < ARCHIVE_WARN) {
            r.detail = reader->failure_detail();
            r.error = reader->failure_key(false, !password.empty());
            break;
        }
        const std::string name = entry_path(entry);
        if (name.empty()) continue;
        p.name.set(name);
        if (unsafe_name(name)) {
            ++r.skipped;
            continue;
        }
        if (filter && !selected(name, wanted)) continue;

        const mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFCHR || type == AE_IFBLK) {
            ++r.skipped;
            r.detail = name + ": Geraetedatei nicht entpackt";
            continue;
        }
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 01777);

        archive_entry_update_pathname_utf8(entry, (root + "/" + name).c_str());
        const std::string link = hardlink_name(entry);
        if (!link.empty()) {
            if (unsafe_name(link)) {
                ++r.skipped;
                continue;
            }
            const std::string link_path = root + "/" + link;
            if (is_symlink_nofollow(link_path)) {
                // A hard link to a symbolic link would let the entry's data
                // be written wherever that link points.
                ++r.skipped;
                r.detail = name + ": Verknuepfung auf symbolischen Link nicht entpackt";
                continue;
            }
            archive_entry_update_hardlink_utf8(entry, link_path.c_str());
        }

        if (!links_checked && type == AE_IFLNK) {
            archive_write_disk_set_options(writer.get(), kExtractFlags);
            links_checked = true;
        }
        const int w = archive_write_header(writer.get(), entry);
        if (w == ARCHIVE_FAILED) {
            r.detail = name + ": " + err_text(writer.get());
            ++r.skipped;
            continue;
        }
        if (w < ARCHIVE_WARN) {
            r.detail = name + ": " + err_text(writer.get());
            r.error = "err.write";
            break;
        }

        bool stop = false;
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            std::int64_t offset = 0;
            const int d = reader->data_block(&block, &size, &offset);
            if (d == ARCHIVE_EOF) break;
            if (d < ARCHIVE_WARN) {
                r.detail = name + ": " + reader->failure_detail();
                r.error = reader->failure_key(archive_entry_is_encrypted(entry), !password.empty());
                stop = true;
                break;
            }
            if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN) {
                r.detail = name + ": " + err_text(writer.get());
                r.error = "err.write";
                stop = true;
                break;
            }
            p.done.exchange(reader->consumed());
            if (p.cancel.load()) {
                r.cancelled = true;
                stop = true;
                break;
            }
        }
        if (stop) break;
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
            r.detail = name + ": " + err_text(writer.get());
            r.error = "err.write";
            break;
        }
        p.files.fetch_add(1);
        ++r.entries;
        r.bytes_in += entry_size(entry);
    }
    writer.reset();
    reader.reset();
    cleanup();
    p.name.clear();
    return r;
}

}  // namespace packer
