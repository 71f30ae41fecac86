/*
 * Saves a record whose fields all differ from a fresh one, checks that the file is sealed and
 * loads back equal, then flips one bit near its end and expects loading to rename it to
 * .manipuliert. Both checks do nothing but fail unless paths::config_dir() lies inside scratch.
 */
#include "selftest/checks_settings.h"

#include <filesystem>

#include "selftest/check.h"
#include "selftest/fixtures.h"
#include "store/paths.h"
#include "store/savecrypt.h"
#include "store/settings.h"

namespace fs = std::filesystem;

namespace selftest {

namespace {

// Every field differs from a fresh record.
Settings changed_settings() {
    Settings s;
    s.win_x = -1234;
    s.win_y = 567;
    s.win_w = 1024;
    s.win_h = 700;
    s.win_max = true;
    s.format = 6;
    s.strength = 2;
    s.theme = 1;
    s.sound = false;
    s.split = 3;
    s.pet_x = 99999;
    s.pet_y = -100000;
    s.pet_on_top = false;
    s.font_pct = 175;
    s.pet_scale2 = 7;
    s.xp = 123456789012ULL;
    s.main_open = true;
    s.trash_sources = true;
    s.snap_hint_off = true;
    s.language = "zh_TW";
    s.last_dir = "/tmp/Ordner mit Ümläut = und Leerzeichen";
    return s;
}

// The settings file, but only when the configuration folder lies inside the
// scratch folder: the self-test must never overwrite the user's settings.
std::string settings_path(const std::string& scratch) {
    if (scratch.empty()) return std::string();
    // The trailing slash makes the prefix test match whole folder names: scratch /tmp/a must not
    // accept /tmp/ab.
    const std::string root = scratch.back() == '/' ? scratch : scratch + "/";
    const std::string dir = paths::config_dir();
    if (dir.compare(0, root.size(), root) != 0) return std::string();
    return dir + "/settings.dat";
}

}  // namespace

void run_settings_checks(const std::string& scratch) {
    const std::string path = settings_path(scratch);
    const Settings s = changed_settings();
    const bool saved = !path.empty() && settings::save(s);
    check(saved, "Einstellungen speichern");

    const std::string bytes = saved ? read_file(path) : std::string();
    // The field name win_x must not show up in the stored bytes, and savecrypt must recognise them
    // as sealed.
    check(saved && bytes.find("win_x") == std::string::npos && savecrypt::looks_sealed(bytes),
          "Einstellungen nicht im Klartext");

    Settings back;
    if (saved) settings::load(&back);
    check(saved && back == s, "Einstellungen Rundreise (alle Felder)");
}

void run_seal_checks(const std::string& scratch) {
    const std::string path = settings_path(scratch);
    bool ok = !path.empty();
    std::string bytes = ok ? read_file(path) : std::string();
    // A missing file, or one shorter than three bytes, is written fresh first, so this check also
    // runs without run_settings_checks before it.
    if (ok && bytes.size() < 3) {
        ok = settings::save(changed_settings());
        bytes = read_file(path);
    }
    ok = ok && bytes.size() >= 3;
    if (ok) {
        // XOR 0x01 flips the lowest bit of the third byte from the end and leaves every other byte
        // as it was.
        bytes[bytes.size() - 3] = static_cast<char>(bytes[bytes.size() - 3] ^ 0x01);
        ok = write_file(path, bytes);
    }
    if (ok) {
        Settings s;
        settings::load(&s);
        std::error_code ec;
        // Loading must move the broken file aside unchanged: .manipuliert holds exactly the
        // tampered bytes and the original name is gone.
        ok = fs::exists(path + ".manipuliert", ec) && !fs::exists(path, ec) &&
             read_file(path + ".manipuliert") == bytes;
    }
    check(ok, "gebrochenes Siegel beiseitegelegt");
}

}  // namespace selftest
