// The whole reading path: list, verify and unpack the input as an archive
// of any format we read, one file or split in two volumes, with or without
// a password. Whatever the bytes: nothing is written outside the target,
// no ".part" folder is left, and an archive that unpacks also lists and
// verifies.
//
// Input: a flag byte (bit 0: the password "secret"; bit 1: two volumes,
// cut where the next two bytes say), then the archive.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "packer/listing.h"
#include "packer/unpack.h"

namespace fs = std::filesystem;

namespace {

// Everything under `dir`, relative to it.
std::set<std::string> tree(const std::string& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec))
        out.insert(fs::relative(it->path(), dir).string());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (2u << 20)) return 0;
    fuzz::Picker in(data, size);
    const std::uint8_t flags = in.byte();
    const std::string password = flags & 1 ? "secret" : "";
    const bool split = flags & 2;
    const std::size_t cut_at = static_cast<std::size_t>(in.byte()) << 8 | in.byte();
    const std::uint8_t* archive = in.rest();
    const std::size_t length = in.left();

    const std::string run = fuzz::scratch_root() + "/run";
    std::error_code ec;
    fs::remove_all(run, ec);
    fs::create_directories(run);
    std::set<std::string> inputs;
    std::string path;
    if (split && length > 1) {
        const std::size_t cut = 1 + cut_at % (length - 1);
        fuzz::write_file(run + "/a.bin.001", archive, cut);
        fuzz::write_file(run + "/a.bin.002", archive + cut, length - cut);
        inputs = {"a.bin.001", "a.bin.002"};
        path = run + "/a.bin.001";
    } else {
        fuzz::write_file(run + "/a.bin", archive, length);
        inputs = {"a.bin"};
        path = run + "/a.bin";
    }

    const packer::Listing listing = packer::list(path, nullptr, 100000, password);
    std::string message;
    const bool verified = packer::verify(path, password, listing.total_bytes, listing.files, &message, nullptr);
    const std::string target = run + "/out";
    const packer::Result r = packer::unpack(path, target, password, nullptr, nullptr);

    // Only the volumes and, after a success, the target.
    std::set<std::string> expected = inputs;
    if (r.ok) expected.insert("out");
    std::set<std::string> top;
    for (const auto& e : fs::directory_iterator(run)) top.insert(e.path().filename().string());
    if (top != expected) fuzz::finding("unpack: something was left beside the target");
    for (const std::string& name : tree(run))
        if (name.size() >= 5 && name.compare(name.size() - 5, 5, ".part") == 0)
            fuzz::finding("unpack: a .part was left: " + name);
    for (const auto& e : fs::directory_iterator(fuzz::scratch_root()))
        if (e.path().filename() != "run") fuzz::finding("unpack: written outside the run folder");
    if (r.ok && !listing.ok) fuzz::finding("unpack: unpacks but does not list: " + listing.error + " " + listing.detail);
    // The listing's counts may differ from what verification reads (links,
    // sparse files); a verdict of damage may not.
    if (r.ok && !verified && message.find("erwartet") == std::string::npos)
        fuzz::finding("unpack: unpacks but does not verify: " + message);
    fs::remove_all(run, ec);
    return 0;
}
