// `--selftest`: exercises the engine and the persistence parts on a scratch
// folder and prints one line per check.
#include "selftest/selftest.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "i18n/i18n.h"
#include "packer/formats.h"
#include "selftest/check.h"
#include "selftest/checks_engine.h"
#include "selftest/checks_levels.h"
#include "selftest/checks_menu.h"
#include "selftest/checks_names.h"
#include "selftest/checks_pack.h"
#include "selftest/checks_settings.h"
#include "selftest/checks_text.h"
#include "selftest/checks_trash.h"
#include "selftest/checks_unpack.h"
#include "selftest/checks_zip.h"
#include "selftest/fixtures.h"
#include "draw/text.h"
#include "store/paths.h"

namespace fs = std::filesystem;

namespace selftest {

int selftest_main() {
    std::error_code ec;
    const std::string scratch =
        (fs::temp_directory_path(ec) / ("hoppsa-selftest-" + std::to_string(getpid()))).string();
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);

    paths::set_config_dir_for_selftest(scratch + "/config");
    // GIO's trash follows HOME and XDG_DATA_HOME. Both point into the scratch
    // folder, so the trash check's files go to a trash on their own device
    // (from /tmp on a tmpfs, GIO would refuse to trash into the real home)
    // and nothing of the user's is touched.
    const std::string home = scratch + "/home";
    fs::create_directories(home, ec);
    setenv("HOME", home.c_str(), 1);
    if (std::getenv("SNAP_REAL_HOME")) setenv("SNAP_REAL_HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
    i18n::set_language("en");
    fs::create_directories(scratch + "/config", ec);
    std::printf("Selbsttest in %s\n%s\n", scratch.c_str(), packer::library_versions().c_str());
    std::fflush(stdout);

    const std::string source = make_source_tree(scratch + "/src");

    run_text_checks();

    run_format_checks(scratch, source);
    run_zip_aes_checks(scratch, source);
    run_cancel_check(scratch, source);
    run_path_safety_checks(scratch);
    run_rar_check(scratch);
    run_name_checks(scratch, source);
    run_listing_checks(scratch);
    run_smart_checks(scratch, source);
    run_split_checks(scratch, source);
    run_menu_checks(scratch);
    run_verify_checks(scratch);
    run_selection_checks(scratch);
    run_trash_checks(scratch);
    run_settings_checks(scratch);
    run_level_checks();
    run_seal_checks(scratch);

    text::shutdown();
    const int failed = failures();
    if (failed == 0) fs::remove_all(scratch, ec);
    std::printf("%s (%d Fehler)\n", failed == 0 ? "Selbsttest bestanden" : "SELBSTTEST FEHLGESCHLAGEN", failed);
    return failed == 0 ? 0 : 1;
}

}  // namespace selftest
