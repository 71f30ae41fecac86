// The 7z header parser: the streams part of a header (packed streams,
// folders of coders) parsed, stripped of AES coders, its large LZMA2 folders
// turned into copies, and written back; what it writes must parse again to
// the same layout. The same bytes also go through the view that presents an
// archive to the library (opened with and without a password, then read
// through), and through the coder listing used for error messages.
//
// Input: a flag byte (bit 0: the rest is a whole archive for the view,
// else a bare streams header), then the bytes.
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "packer/sevenz/coders_read.h"
#include "packer/sevenz/header_read.h"
#include "packer/sevenz/view.h"
#include "packer/io/volumes.h"

namespace {

namespace h = packer::sevenz;

void streams(const std::uint8_t* p, std::size_t n) {
    h::Cursor c{p, n};
    h::Streams s;
    if (!h::parse_streams(c, &s)) return;
    if (c.at > n) fuzz::finding("7z header: read past the end");
    bool found = false;
    if (!h::strip(&s, &found)) return;
    h::plain_lzma2(&s, 0);
    // What we write, with the end of the streams info after it.
    const std::string again = h::emit_streams(s) + std::string(1, '\0');
    h::Cursor c2{reinterpret_cast<const unsigned char*>(again.data()), again.size()};
    h::Streams s2;
    if (!h::parse_streams(c2, &s2)) fuzz::finding("7z header: what we write does not parse");
    std::vector<std::uint64_t> sizes = s.pack_sizes;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (s.plans[i].encrypted || s.plans[i].lzma2) sizes[i] = s.plans[i].plain;
    if (s2.pack_sizes != sizes || s2.folders.size() != s.folders.size())
        fuzz::finding("7z header: what we write parses to another layout");
    for (std::size_t i = 0; i < s.folders.size(); ++i)
        if (s2.folders[i].coders.size() != s.folders[i].coders.size() ||
            s2.folders[i].unpack_sizes != s.folders[i].unpack_sizes)
            fuzz::finding("7z header: a folder reads back otherwise");
}

void archive(const std::uint8_t* p, std::size_t n) {
    const std::string path = fuzz::scratch_root() + "/in.7z";
    fuzz::write_file(path, p, n);
    packer::VolumeSet volumes;
    std::string error;
    if (!volumes.open({path}, &error)) fuzz::finding(error);
    std::vector<std::vector<std::uint64_t>> folders;
    packer::sevenz::folders(volumes, &folders);
    for (const char* password : {"", "secret"}) {
        std::unique_ptr<packer::sevenz::View> view;
        std::string key, detail;
        if (packer::sevenz::open(volumes, password, &view, &key, &detail) != packer::sevenz::Outcome::Ready)
            continue;
        if (!view) fuzz::finding("7z view: ready without a view");
        // Read the presented archive through, bounded.
        std::uint64_t pos = 0;
        for (int reads = 0; reads < 64 && pos < view->size(); ++reads) {
            const unsigned char* data = nullptr;
            const long long got = view->read_at(pos, 1 << 16, &data, &key, &detail);
            if (got <= 0) break;
            pos += static_cast<std::uint64_t>(got);
            if (pos > view->size()) fuzz::finding("7z view: read past its size");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    if (data[0] & 1) archive(data + 1, size - 1);
    else streams(data + 1, size - 1);
    return 0;
}
