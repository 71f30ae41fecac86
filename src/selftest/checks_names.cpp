/*
 * Checks that a file starting with RAR's signature is not taken as an archive, and how new
 * archives and unpack folders are named.
 */
#include "selftest/checks_names.h"

#include "packer/formats.h"
#include "selftest/check.h"
#include "selftest/fixtures.h"

namespace selftest {

void run_rar_check(const std::string& scratch) {
    const std::string fake = scratch + "/fremd.zip";
    // The signature is padded with 64 zero bytes and the file carries a .zip name, so the name
    // alone would suggest an archive.
    write_file(fake, std::string("Rar!\x1a\x07\x01\x00", 8) + std::string(64, '\0'));
    check(!packer::is_archive(fake), "RAR wird nicht gelesen");
}

void run_name_checks(const std::string& scratch, const std::string& source) {
    const std::string expected = packer::parent_of(source) + "/Testordner.zip";
    const std::string first = packer::suggest_output({source}, packer::Format::Zip);
    check(first == expected, "Vorschlag Ordner -> Testordner.zip");

    // An empty file at the first suggestion makes the second call pick the numbered name instead
    // of overwriting.
    write_file(first, "");
    const std::string second = packer::suggest_output({source}, packer::Format::Zip);
    check(second == packer::parent_of(source) + "/Testordner (2).zip", "Vorschlag ohne Ueberschreiben -> (2)");

    const std::string dir = packer::suggest_unpack_dir(scratch + "/t0_0.zip");
    check(dir.size() >= 4 && dir.compare(dir.size() - 4, 4, "t0_0") == 0,
          "Zielordner beim Entpacken ohne Endung");
}

}  // namespace selftest
