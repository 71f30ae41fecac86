/*
 * Runs the engine self-tests against a source tree and a scratch folder. It packs the tree in
 * every format and strength, unpacks it and compares it, lists archives, splits and rejoins them,
 * verifies fresh and truncated archives, and unpacks selections. Later checks read archives that
 * earlier ones wrote: the listing checks expect t0_0.zip and t4_0.tar.zst from run_format_checks,
 * and the selection checks expect papierkorb.zip from run_verify_checks. Every outcome goes
 * through check(), which prints and counts it, so one failure never stops the later checks.
 */
#include "selftest/checks_engine.h"

#include <filesystem>
#include <map>

#include "packer/formats.h"
#include "packer/listing.h"
#include "packer/pack.h"
#include "packer/unpack.h"
#include "selftest/check.h"
#include "selftest/fixtures.h"
#include "packer/io/sink.h"

namespace fs = std::filesystem;

namespace selftest {

namespace {

// The two trees on disk, compared.
bool same_tree(const std::string& a, const std::string& b) { return selftest::same_tree(snapshot(a), snapshot(b)); }

// A path whose size cannot be read gives 0, so a failed pack still prints a label ("0 Bytes")
// instead of throwing.
std::uint64_t size_of(const std::string& path) {
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    return ec ? 0 : n;
}

// symlink_status makes a dangling link count as existing; a path that cannot be examined reports
// false.
bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// A split of 0 writes one unsplit archive; no progress object is passed.
packer::Result pack_to(const std::vector<std::string>& inputs, const std::string& out, packer::Format f,
                       int strength, std::uint64_t split = 0) {
    packer::PackOptions o;
    o.format = f;
    o.strength = strength;
    o.split_bytes = split;
    return packer::pack(inputs, out, o, nullptr);
}

}  // namespace

// Each format is packed at strengths 0 and 2 into names like t<index>_<strength><extension>. The
// unpacked copy is compared under target/<name of source>, because the archive holds the source
// folder itself.
void run_format_checks(const std::string& scratch, const std::string& source) {
    for (int f = 0; f < packer::kFormatCount; ++f) {
        const auto format = static_cast<packer::Format>(f);
        const std::string label = packer::label(format);
        for (int strength : {0, 2}) {
            const std::string name =
                std::string(1, 't') + std::to_string(f) + "_" + std::to_string(strength) + packer::extension(format);
            const std::string archive = scratch + "/" + name;
            const packer::Result p = pack_to({source}, archive, format, strength);
            // A leftover ".part" file means the output was never committed, so its absence is part
            // of a successful pack.
            check(p.ok && exists(archive) && !exists(archive + ".part"),
                  label + " Staerke " + std::to_string(strength) + " packen (" + std::to_string(size_of(archive)) +
                      " Bytes)");
            check(packer::is_archive(archive), name + " als Archiv erkannt");
            const std::string target = scratch + "/aus_" + name;
            const packer::Result u = packer::unpack(archive, target, "", nullptr, nullptr);
            check(u.ok, label + " entpacken");
            const bool same = u.ok && same_tree(source, target + "/" + packer::name_of(source));
            check(same, label + " Inhalt gleich (" + std::to_string(u.entries) + " Eintraege)");
        }
    }
}

void run_listing_checks(const std::string& scratch) {
    // The strength-0 ZIP of the fixture tree must list exactly 6 files and no encryption.
    packer::Listing l = packer::list(scratch + "/t0_0.zip", nullptr, 100000);
    check(l.ok && l.format_label == "ZIP" && l.files == 6 && !l.encrypted,
          "Inhalt lesen: ZIP, 6 Dateien (" + std::to_string(l.files) + ", " + l.format_label + ")");
    l = packer::list(scratch + "/t4_0.tar.zst", nullptr, 100000);
    check(l.ok && l.format_label == "TAR.ZST", "Format aus dem Archiv: TAR.ZST (" + l.format_label + ")");
    l = packer::list(scratch + "/geheim.zip", nullptr, 100000);
    check(l.ok && l.encrypted, "Inhalt lesen: Passwort-ZIP als verschluesselt erkannt");
}

// A single-folder archive unpacks without a wrapping folder. A second run into the same place must
// pick "Testordner (2)" and leave the first copy untouched. An archive with several top-level
// entries is wrapped in a folder named after the archive.
void run_smart_checks(const std::string& scratch, const std::string& source) {
    const std::string smart = scratch + "/smart";
    std::error_code ec;
    fs::create_directories(smart, ec);
    const std::string one = scratch + "/einzeln.zip";
    pack_to({source}, one, packer::Format::Zip, 0);
    packer::Result r = packer::unpack_smart(one, smart, "", nullptr, nullptr);
    check(r.ok && r.path == smart + "/Testordner",
          "Hier entpacken: einzelner Ordner ohne Huelle (" + packer::name_of(r.path) + ")");
    r = packer::unpack_smart(one, smart, "", nullptr, nullptr);
    check(r.ok && r.path == smart + "/Testordner (2)" && exists(smart + "/Testordner/leer.txt"),
          "Hier entpacken: belegt -> (2), nichts ueberschrieben");
    const std::string several = scratch + "/mehrere.zip";
    pack_to({source + "/leer.txt", source + "/a"}, several, packer::Format::Zip, 0);
    r = packer::unpack_smart(several, smart, "", nullptr, nullptr);
    check(r.ok && r.path == smart + "/mehrere" && exists(smart + "/mehrere/leer.txt"),
          "Hier entpacken: mehrere Eintraege -> Ordner 'mehrere'");
}

// Each splittable format is packed at strength 1 in parts of 716800 bytes, which must give at
// least two parts for the fixture tree.
void run_split_checks(const std::string& scratch, const std::string& source) {
    const packer::Format formats[] = {packer::Format::Zip, packer::Format::SevenZ, packer::Format::TarZst};
    for (const auto format : formats) {
        const std::string label = packer::label(format);
        const std::string archive = scratch + "/teile" + packer::extension(format);
        const packer::Result p = pack_to({source}, archive, format, 1, 716800);
        check(p.ok && p.parts.size() >= 2, "Teilen " + label + ": " + std::to_string(p.parts.size()) + " Teile");
        std::vector<std::string> found;
        // Starting from a middle part, split_parts must find every part in the same order that
        // pack reported.
        const bool middle = p.parts.size() >= 2 && split_parts(p.parts[p.parts.size() / 2], &found, nullptr) &&
                            found == p.parts;
        check(middle, label + ": alle Teile ab einem mittleren erkannt");
        const std::string first = p.parts.empty() ? archive + ".001" : p.parts.front();
        check(packer::is_archive(first), label + ": Teil .001 als Archiv erkannt");
        const packer::Listing l = packer::list(first, nullptr, 100000);
        check(l.ok && l.files == 6, label + ": Inhalt aus den Teilen gelesen");
        const std::string target = scratch + "/teile_aus_" + label;
        const packer::Result u = packer::unpack(first, target, "", nullptr, nullptr);
        check(u.ok && same_tree(source, target + "/Testordner"), label + ": aus den Teilen entpackt, Inhalt gleich");
        // Joining the parts must give the same MD5 and SHA-256 that pack reported for the whole
        // archive.
        const packer::Result j = packer::join(p.parts, nullptr);
        check(j.ok && !p.md5.empty() && j.md5 == p.md5 && j.sha256 == p.sha256,
              label + ": zusammengefuegt, Pruefsummen gleich");
    }
}

// Builds its own input of one folder and one file with known sizes (200000 and 123457 bytes).
// verify then has to accept the fresh archive with the packed byte count, and reject it when one
// byte more is expected or when the file is cut in half.
void run_verify_checks(const std::string& scratch) {
    const std::string q = scratch + "/papierkorb-quelle";
    std::error_code ec;
    fs::create_directories(q + "/ordner", ec);
    write_file(q + "/ordner/a.txt", std::string(200000, 'a'));
    write_file(q + "/b.bin", std::string(123457, 'b'));
    const std::vector<std::string> inputs = {q + "/ordner", q + "/b.bin"};

    const std::string zip = scratch + "/papierkorb.zip";
    const packer::Result p = pack_to(inputs, zip, packer::Format::Zip, 1);
    std::string msg;
    const bool fresh = p.ok && packer::verify(zip, "", p.bytes_in, -1, &msg, nullptr);
    check(fresh, "Pruefung eines frischen Archivs " + (fresh ? std::string() : msg));
    check(!packer::verify(zip, "", p.bytes_in + 1, -1, &msg, nullptr), "Pruefung merkt fehlende Bytes");
    const std::string cut = scratch + "/kaputt.zip";
    const std::string whole = read_file(zip);
    write_file(cut, whole.substr(0, whole.size() / 2));
    msg.clear();
    const bool refused = !packer::verify(cut, "", p.bytes_in, -1, &msg, nullptr);
    check(refused, "Pruefung lehnt abgeschnittenes Archiv ab (" + msg + ")");

    const std::string zst = scratch + "/papierkorb.tar.zst";
    const packer::Result z = pack_to(inputs, zst, packer::Format::TarZst, 1);
    msg.clear();
    const bool ok = z.ok && packer::verify(zst, "", z.bytes_in, -1, &msg, nullptr);
    check(ok, "Pruefung TAR.ZST " + (ok ? std::string() : msg));
}

// Unpacks single selections from papierkorb.zip. Selecting "b.bin" must yield exactly one entry of
// 123457 bytes. Selecting "ordner/" must yield the folder with its file, where the snapshot maps
// folders to "<dir>" and files to their contents.
void run_selection_checks(const std::string& scratch) {
    const std::string zip = scratch + "/papierkorb.zip";
    std::error_code ec;
    const std::string file_dest = scratch + "/nur-datei";
    fs::create_directories(file_dest, ec);
    std::vector<std::string> sel = {"b.bin"};
    packer::Result r = packer::unpack_smart(zip, file_dest, "", nullptr, &sel);
    const auto file_snap = snapshot(file_dest);
    check(r.ok && file_snap.size() == 1 && size_of(file_dest + "/b.bin") == 123457,
          "Nur eine Datei entpackt (" + r.path + ")");

    const std::string dir_dest = scratch + "/nur-ordner";
    fs::create_directories(dir_dest, ec);
    sel = {"ordner/"};
    r = packer::unpack_smart(zip, dir_dest, "", nullptr, &sel);
    const std::map<std::string, std::string> want = {{"ordner", "<dir>"}, {"ordner/a.txt", std::string(200000, 'a')}};
    check(r.ok && snapshot(dir_dest) == want, "Nur ein Ordner samt Inhalt entpackt (" + r.path + ")");
}

}  // namespace selftest
