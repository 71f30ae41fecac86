// The parallel bzip2 decoder against libbz2: the same bytes out and the same
// verdict for any input. The first input byte chooses the mode: bit 0 set
// repairs the CRCs of a one-block stream first (block and stream), so that
// mutations reach the data paths instead of failing the checksum.
//
// Intended differences, accepted here and nowhere else:
// - Code-length tables that claim more codes than there is room for: libbz2
//   decodes them, we refuse them (as lbzip2 and 7-Zip do; no encoder writes
//   them). Accepted when we refuse and a block header in the input has one.
// Everything else that differs stops the run.
#include <bzlib.h>

#include <deque>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "packer/bzip2/block_decode.h"
#include "packer/bzip2/marks.h"
#include "packer/tar/decode.h"
#include "packer/io/volumes.h"

namespace {

struct Outcome {
    bool ok = false;
    std::string data;
};

// libbz2 over the rules of our reader: streams one after another, then
// nothing but zero bytes.
Outcome reference(const std::string& in) {
    Outcome out;
    std::size_t pos = 0;
    for (;;) {
        if (pos == in.size()) break;
        if (in.compare(pos, 3, "BZh") != 0) {
            if (in.find_first_not_of('\0', pos) != std::string::npos) return out;
            break;
        }
        bz_stream z{};
        if (BZ2_bzDecompressInit(&z, 0, 0) != BZ_OK) fuzz::finding("libbz2 does not start");
        z.next_in = const_cast<char*>(in.data() + pos);
        z.avail_in = static_cast<unsigned>(in.size() - pos);
        char buf[65536];
        int rc = BZ_OK;
        while (rc == BZ_OK) {
            z.next_out = buf;
            z.avail_out = sizeof buf;
            rc = BZ2_bzDecompress(&z);
            out.data.append(buf, sizeof buf - z.avail_out);
            if (rc == BZ_OK && z.avail_in == 0 && z.avail_out > 0) break;  // cut
        }
        const std::size_t used = in.size() - pos - z.avail_in;
        BZ2_bzDecompressEnd(&z);
        if (rc != BZ_STREAM_END) return out;
        pos += used;
    }
    out.ok = true;
    return out;
}

Outcome ours(const std::string& path) {
    Outcome out;
    packer::VolumeSet volumes;
    std::string error;
    if (!volumes.open({path}, &error)) fuzz::finding(error);
    packer::tar::Source source(volumes);
    auto decoder = packer::tar::make_bzip2_decoder(source, &error);
    if (!decoder) fuzz::finding(error);
    std::vector<unsigned char> buf(1 << 16);
    for (;;) {
        const long long n = decoder->read(buf.data(), buf.size());
        if (n < 0) return out;
        if (n == 0) break;
        out.data.append(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n));
    }
    out.ok = true;
    return out;
}

// MSB-first bits of a byte string.
struct Bits {
    const std::string& s;
    std::uint64_t at;
    bool over = false;
    unsigned get(int n) {
        unsigned v = 0;
        for (int i = 0; i < n; ++i, ++at) {
            if (at / 8 >= s.size()) {
                over = true;
                return 0;
            }
            v = v << 1 | ((static_cast<unsigned char>(s[at / 8]) >> (7 - at % 8)) & 1u);
        }
        return v;
    }
};

// Whether the block header at bit `at` has a code-length table with more
// codes than room (the Kraft sum above one).
bool oversubscribed_at(const std::string& s, std::uint64_t at) {
    Bits b{s, at + 48 + 32 + 1 + 24};
    const unsigned ranges = b.get(16);
    int used = 0;
    for (int i = 0; i < 16; ++i)
        if (ranges & (0x8000u >> i)) used += __builtin_popcount(b.get(16));
    const int alphabet = used + 2;
    const unsigned groups = b.get(3);
    const unsigned selectors = b.get(15);
    if (groups < 2 || groups > 6 || selectors == 0 || b.over) return false;
    for (unsigned k = 0; k < selectors && !b.over; ++k) {
        unsigned j = 0;
        while (b.get(1) && !b.over)
            if (++j >= groups) return false;
    }
    for (unsigned t = 0; t < groups; ++t) {
        int len = static_cast<int>(b.get(5));
        std::uint64_t space = 0;
        for (int i = 0; i < alphabet; ++i) {
            for (;;) {
                if (len < 1 || len > 20 || b.over) return false;
                if (!b.get(1)) break;
                len += b.get(1) ? -1 : 1;
            }
            space += 1ull << (20 - len);
        }
        if (space > (1ull << 20)) return true;
    }
    return false;
}

bool any_oversubscribed(const std::string& s) {
    std::deque<packer::bzip2::Mark> marks;
    packer::bzip2::find_marks(reinterpret_cast<const unsigned char*>(s.data()), s.size(), 0, 0, marks);
    for (const auto& m : marks)
        if (!m.end && oversubscribed_at(s, m.bit)) return true;
    return false;
}

void put_bits(std::string& s, std::uint64_t at, std::uint32_t v) {
    for (int i = 0; i < 32; ++i, ++at) {
        if (at / 8 >= s.size()) return;
        const unsigned char mask = static_cast<unsigned char>(0x80u >> (at % 8));
        if ((v >> (31 - i)) & 1u) s[at / 8] = static_cast<char>(s[at / 8] | mask);
        else s[at / 8] = static_cast<char>(s[at / 8] & ~mask);
    }
}

// One block at byte 4 and an end mark after it: both CRCs set to what the
// block's data (as libbz2 reads them) give.
void repair(std::string& s) {
    std::deque<packer::bzip2::Mark> marks;
    packer::bzip2::find_marks(reinterpret_cast<const unsigned char*>(s.data()), s.size(), 0, 0, marks);
    if (s.size() < 14 || marks.empty() || marks.front().bit != 32 || marks.front().end) return;
    const packer::bzip2::Mark* end = nullptr;
    for (const auto& m : marks)
        if (m.end) {
            end = &m;
            break;
        }
    if (!end) return;
    bz_stream z{};
    if (BZ2_bzDecompressInit(&z, 0, 0) != BZ_OK) return;
    z.next_in = s.data();
    z.avail_in = static_cast<unsigned>(s.size());
    std::string data;
    char buf[65536];
    for (int rc = BZ_OK; rc == BZ_OK;) {
        z.next_out = buf;
        z.avail_out = sizeof buf;
        rc = BZ2_bzDecompress(&z);
        data.append(buf, sizeof buf - z.avail_out);
        if (rc == BZ_OK && z.avail_in == 0 && z.avail_out > 0) break;
    }
    BZ2_bzDecompressEnd(&z);
    const std::uint32_t crc = ~packer::bzip2::crc_update(~0u, reinterpret_cast<const unsigned char*>(data.data()),
                                                        data.size());
    put_bits(s, 32 + 48, crc);
    put_bits(s, end->bit + 48, crc);  // one block: the stream's CRC is the block's
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) repair(stream);
    const std::string path = fuzz::scratch_root() + "/in.bz2";
    fuzz::write_file(path, reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size());
    const Outcome mine = ours(path);
    const Outcome ref = reference(stream);
    if (mine.ok && ref.ok && mine.data != ref.data) fuzz::finding("bzip2: different bytes");
    if (mine.ok && !ref.ok) fuzz::finding("bzip2: we accept what libbz2 refuses");
    if (!mine.ok && ref.ok && !any_oversubscribed(stream)) fuzz::finding("bzip2: we refuse what libbz2 reads");
    return 0;
}
