/*
 * Writes a tar holding one name that climbs out with "../", one absolute name under /tmp and one
 * harmless name, unpacks it, and expects only the harmless file written and the other two counted
 * as skipped.
 */
#include "selftest/checks_unpack.h"

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>

#include "packer/common/owners.h"
#include "packer/unpack.h"
#include "selftest/check.h"

namespace fs = std::filesystem;

namespace selftest {

namespace {

// Each entry is a regular 0644 file holding the four bytes "boo\n"; the first failure stops adding
// entries.
bool write_tar(const std::string& path, const std::initializer_list<const char*>& names) {
    packer::common::ArchiveWrite a(archive_write_new());
    archive_write_set_format_pax_restricted(a.get());
    bool ok = archive_write_open_filename(a.get(), path.c_str()) == ARCHIVE_OK;
    for (const char* name : names) {
        if (!ok) break;
        packer::common::ArchiveEntry e(archive_entry_new());
        archive_entry_set_pathname(e.get(), name);
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_perm(e.get(), 0644);
        archive_entry_set_size(e.get(), 4);
        ok = archive_write_header(a.get(), e.get()) == ARCHIVE_OK && archive_write_data(a.get(), "boo\n", 4) == 4;
    }
    // Close runs even after a failed entry, and its result is combined with the earlier one.
    ok = archive_write_close(a.get()) == ARCHIVE_OK && ok;
    return ok;
}

}  // namespace

void run_path_safety_checks(const std::string& scratch) {
    const std::string tar = scratch + "/boese.tar";
    const std::string absolute = "/tmp/hoppsa-absolut.txt";
    std::error_code ec;
    // Removing the absolute target first keeps a leftover from an earlier run from looking like a
    // breakout.
    fs::remove(absolute, ec);
    write_tar(tar, {"../ausbruch.txt", absolute.c_str(), "gut.txt"});
    const packer::Result r = packer::unpack(tar, scratch + "/boese_aus", "", nullptr, nullptr);
    const bool outside = fs::exists(scratch + "/ausbruch.txt", ec) || fs::exists(absolute, ec);
    check(!outside, "Entpacken: kein Pfad nach draussen");
    check(r.ok && fs::exists(scratch + "/boese_aus/gut.txt", ec) && r.skipped == 2,
          "Entpacken: harmloser Eintrag da, 2 ausgelassen (" + std::to_string(r.skipped) + ")");
}

}  // namespace selftest
