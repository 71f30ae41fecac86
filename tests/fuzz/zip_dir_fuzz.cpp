// The ZIP central-directory guard's own reading: the end records (with the
// ZIP64 locator), every directory entry with its extras, and each entry's
// local header; nothing read outside the file, nothing promised that the
// file does not hold.
#include <string>

#include "fuzz_util.h"
#include "packer/io/volumes.h"
#include "packer/zip/directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string path = fuzz::scratch_root() + "/in.zip";
    fuzz::write_file(path, data, size);
    packer::VolumeSet volumes;
    std::string error;
    if (!volumes.open({path}, &error)) fuzz::finding(error);
    packer::zip::Directory dir;
    if (!packer::zip::read_directory(volumes, &dir, &error)) return 0;
    if (dir.offset > size || dir.size > size - dir.offset) fuzz::finding("ZIP: directory outside the file");
    for (const packer::zip::DirEntry& e : dir.entries) {
        packer::zip::unreadable_method(e);
        packer::zip::method_name(e.method);
        e.is_dir();
        e.is_symlink();
        packer::zip::LocalHeader local;
        if (!packer::zip::read_local(volumes, e, &local, &error)) continue;
        if (local.data_offset > size) fuzz::finding("ZIP: local data beyond the end of the file");
        std::string bytes;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(e.compressed, 4096));
        if (packer::zip::read_exact(volumes, local.data_offset, want, &bytes) && bytes.size() != want)
            fuzz::finding("ZIP: read_exact gave another length");
    }
    return 0;
}
