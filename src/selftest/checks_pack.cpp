/*
 * Packs into tar.xz with the cancel flag set before the start and expects a cancelled result, no
 * error text, and neither the archive nor its .part file.
 */
#include "selftest/checks_pack.h"

#include <filesystem>

#include "packer/pack.h"
#include "selftest/check.h"

namespace selftest {

namespace {

bool present(const std::string& path) {
    std::error_code ec;
    // symlink_status, so a dangling link left at the path still counts as present.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

void run_cancel_check(const std::string& scratch, const std::string& source) {
    const std::string out = scratch + "/abbruch.tar.xz";
    packer::PackOptions options;
    options.format = packer::Format::TarXz;
    packer::Progress progress;
    progress.cancel = true;
    const packer::Result r = packer::pack({source}, out, options, &progress);
    check(!r.ok && r.cancelled && r.error.empty() && !present(out) && !present(out + ".part"),
          "Abbruch: kein halbes Archiv");
}

}  // namespace selftest
