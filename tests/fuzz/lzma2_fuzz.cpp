// The parallel LZMA2 decoder of 7z archives, and the x86 converter undone
// after it, against liblzma. The stream is cut at every dictionary reset
// (the smallest pieces there are), read in sizes the input chooses, with one
// jump back to an earlier position; the bytes and the verdict must equal
// liblzma's raw decoder's over the same stream.
//
// Input: a flag byte (bit 0: x86 converter; bits 1-3: the dictionary size),
// four bytes seeding the read sizes, three bytes for the unpacked size the
// header would declare (0: what liblzma gets out of it), then the stream.
//
// Rules both sides follow: the stream must give exactly the declared size;
// its end marker may be left out once everything is there (liblzma is
// given one more 0x00 for that), and what follows an end marker is not read.
#include <lzma.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "packer/sevenz/parallel_read.h"
#include "packer/sevenz/x86_read.h"
#include "packer/io/volumes.h"
#include "packer/common/pool.h"
#include "packer/sevenz/header_write.h"

namespace {

constexpr std::uint64_t kMaxOut = 8u << 20;

struct Outcome {
    bool ok = false;
    std::string data;
};

Outcome reference(const std::string& packed, std::uint32_t dict, bool x86, std::uint64_t unpacked) {
    Outcome out;
    lzma_options_lzma opt{};
    lzma_lzma_preset(&opt, 0);
    opt.dict_size = dict;
    lzma_filter filters[3] = {{LZMA_FILTER_LZMA2, &opt}, {LZMA_VLI_UNKNOWN, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (x86) filters[0] = {LZMA_FILTER_X86, nullptr}, filters[1] = {LZMA_FILTER_LZMA2, &opt};
    lzma_stream z = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&z, filters) != LZMA_OK) fuzz::finding("liblzma does not start");
    const std::string in = packed + std::string(1, '\0');
    z.next_in = reinterpret_cast<const std::uint8_t*>(in.data());
    z.avail_in = in.size();
    std::vector<std::uint8_t> buf(1 << 16);
    lzma_ret rc = LZMA_OK;
    while (rc == LZMA_OK && out.data.size() <= unpacked) {
        z.next_out = buf.data();
        z.avail_out = buf.size();
        rc = lzma_code(&z, LZMA_FINISH);
        out.data.append(reinterpret_cast<const char*>(buf.data()), buf.size() - z.avail_out);
    }
    lzma_end(&z);
    out.ok = rc == LZMA_STREAM_END && out.data.size() == unpacked;
    return out;
}

// Reads [0, unpacked) in sizes from `rng`, going back once to `back` after
// reaching `turn`; what came, or the failure.
template <class Read>
Outcome read_all(Read read, std::uint64_t unpacked, std::mt19937& rng, std::uint64_t turn, std::uint64_t back) {
    Outcome out;
    std::string seen;  // everything read so far, by position
    bool turned = false;
    for (std::uint64_t pos = 0;;) {
        if (!turned && pos >= turn) {
            turned = true;
            pos = back;
        }
        const std::size_t want = 1 + rng() % (rng() % 4 == 0 ? 300000 : 5000);
        const unsigned char* p = nullptr;
        std::string error;
        const long long n = read(pos, want, &p, &error);
        if (n < 0) return out;
        if (n == 0) break;
        if (static_cast<std::size_t>(n) > want) fuzz::finding("LZMA2: more bytes than asked for");
        const std::string got(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
        if (pos < seen.size()) {
            // Read again after the jump: the same bytes as the first time.
            const std::size_t k = std::min<std::size_t>(got.size(), seen.size() - pos);
            if (seen.compare(pos, k, got, 0, k) != 0) fuzz::finding("LZMA2: other bytes after the jump back");
            seen.append(got, k, std::string::npos);
        } else {
            if (pos != seen.size()) fuzz::finding("LZMA2: a gap");
            seen += got;
        }
        pos += static_cast<std::uint64_t>(n);
        if (pos > unpacked) fuzz::finding("LZMA2: past the declared size");
    }
    out.ok = seen.size() == unpacked;
    out.data = std::move(seen);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Picker in(data, size);
    const std::uint8_t flags = in.byte();
    const bool x86 = flags & 1;
    const unsigned char props = static_cast<unsigned char>(((flags >> 1) & 7) * 2);  // 4 KiB .. 512 KiB
    const auto dict = static_cast<std::uint32_t>(packer::sevenz::dict_size_of(props));
    std::mt19937 rng(in.u32());
    std::uint64_t declared = static_cast<std::uint64_t>(in.byte()) << 16;
    declared |= static_cast<std::uint64_t>(in.byte()) << 8;
    declared |= in.byte();
    const std::string packed(reinterpret_cast<const char*>(in.rest()), in.left());
    if (packed.empty()) return 0;

    std::uint64_t unpacked = declared;
    if (unpacked == 0) unpacked = reference(packed, dict, x86, kMaxOut).data.size();
    if (unpacked == 0 || unpacked > kMaxOut) return 0;
    const Outcome ref = reference(packed, dict, x86, unpacked);

    const std::string path = fuzz::scratch_root() + "/lzma2.bin";
    // A few bytes before the stream, as inside an archive.
    fuzz::write_file(path, reinterpret_cast<const std::uint8_t*>(("7z" + packed).data()), packed.size() + 2);
    packer::VolumeSet volumes;
    std::string error;
    if (!volumes.open({path}, &error)) fuzz::finding(error);
    const std::uint64_t turn = rng() % (unpacked + 1);
    const std::uint64_t back = turn == 0 ? 0 : rng() % turn;
    Outcome mine;
    {
        pcompress::OrderedPool pool(2);
        packer::sevenz::Decoder decoder(volumes, {2, packed.size(), unpacked, props}, pool, 1);
        auto lzma2 = [&](std::uint64_t pos, std::size_t n, const unsigned char** p, std::string* e) {
            return decoder.read(pos, n, p, e);
        };
        if (x86) {
            packer::sevenz::Undo undo(lzma2);
            mine = read_all([&](std::uint64_t pos, std::size_t n, const unsigned char** p,
                                std::string* e) { return undo.read(pos, n, p, e); },
                            unpacked, rng, turn, back);
        } else {
            mine = read_all(lzma2, unpacked, rng, turn, back);
        }
    }
    if (mine.ok != ref.ok) fuzz::finding(mine.ok ? "LZMA2: we accept what liblzma refuses"
                                                 : "LZMA2: we refuse what liblzma reads");
    if (mine.ok && mine.data != ref.data) fuzz::finding("LZMA2: different bytes");
    return 0;
}
