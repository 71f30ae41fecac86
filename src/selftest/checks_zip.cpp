/*
 * Packs the source tree into a password ZIP and checks that the content is not plain text, that
 * the AES extra field is present, that unpacking works with the right password, fails and leaves
 * nothing with a wrong one, and fails with err::kPassword without one. A password for 7z must be
 * refused with err::kPasswordFormat.
 */
#include "selftest/checks_zip.h"

#include <filesystem>
#include <map>

#include "packer/common/errors.h"
#include "packer/pack.h"
#include "packer/unpack.h"
#include "selftest/check.h"
#include "selftest/fixtures.h"

namespace fs = std::filesystem;

namespace selftest {

namespace {

const char* const kPassword = "Hasenbau#7";
const char* const kWrongPassword = "Fuchsbau#7";

bool present(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

void run_zip_aes_checks(const std::string& scratch, const std::string& source) {
    const std::string zip = scratch + "/geheim.zip";
    packer::PackOptions options;
    options.format = packer::Format::Zip;
    options.password = kPassword;
    const packer::Result packed = packer::pack({source}, zip, options, nullptr);
    check(packed.ok && present(zip) && !present(zip + ".part"), "ZIP mit AES-256 packen");

    const std::string bytes = read_file(zip);
    // "Packstube" occurs in the content of make_source_tree's umlaut text file, so finding it
    // would show unencrypted data.
    check(!bytes.empty() && bytes.find("Packstube") == std::string::npos, "ZIP-AES: Inhalt nicht im Klartext");
    // Header 0x9901, 7 bytes: AE-2, "AE", AES-256.
    const std::string aes_extra("\x01\x99\x07\x00\x02\x00" "AE\x03", 9);
    check(bytes.find(aes_extra) != std::string::npos, "ZIP-AES: AES-Zusatzfeld vorhanden");

    const std::string top = fs::path(source).filename().string();
    const std::string good = scratch + "/geheim_ok";
    const packer::Result ok = packer::unpack(zip, good, kPassword, nullptr, nullptr);
    // The archive holds the tree under its top folder name, so the comparison starts at good/top.
    check(ok.ok && same_tree(snapshot(good + "/" + top), snapshot(source)), "ZIP-AES mit richtigem Passwort");

    const std::string bad = scratch + "/geheim_bad";
    const packer::Result wrong = packer::unpack(zip, bad, kWrongPassword, nullptr, nullptr);
    check(!wrong.ok, "ZIP-AES mit falschem Passwort abgelehnt (" + wrong.error + ")");
    check(!present(bad) && !present(bad + ".part"), "ZIP-AES falsches Passwort: nichts liegen geblieben");

    // An empty password means none given; here the error code itself is compared, while the
    // wrong-password case only prints its error.
    const packer::Result none = packer::unpack(zip, scratch + "/geheim_ohne", "", nullptr, nullptr);
    check(!none.ok && none.error == packer::err::kPassword, "ZIP-AES ohne Passwort: err.password");

    packer::PackOptions seven;
    seven.format = packer::Format::SevenZ;
    seven.password = kPassword;
    const packer::Result refused = packer::pack({source}, scratch + "/x.7z", seven, nullptr);
    check(!refused.ok && refused.error == packer::err::kPasswordFormat, "Passwort nur bei ZIP");
}

}  // namespace selftest
