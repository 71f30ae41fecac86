/*
 * Presents a 7z archive to the reading library as a changed copy of itself: AES coders are
 * stripped from the header, large LZMA2 streams are listed as plain data, and the bytes behind
 * them are produced on demand. open checks the start header and header, decodes an encoded header
 * through decode_header, and then has Builder::build lay out a row of segments: a rebuilt start
 * header, each packed stream, and the rebuilt header. read_at finds a position's segment and
 * serves it from the rebuilt bytes, straight from the volumes, by decryption, or through a
 * parallel Decoder.
 */
#include "packer/sevenz/view.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "packer/common/errors.h"
#include "packer/sevenz/header_read.h"
#include "packer/common/lzma_handle.h"
#include "packer/io/volumes.h"
#include "packer/common/pool.h"
#include "packer/sevenz/header_write.h"
#include "packer/sevenz/ids.h"
#include "packer/common/sysinfo.h"

namespace packer::sevenz {

namespace {

using packer::sevenz::Cursor;
using packer::sevenz::Streams;

// Headers larger than this are left to the library rather than held in memory.
constexpr std::uint64_t kMaxHeaderBytes = 64ull * 1024 * 1024;
// Size of the 7z start header: signature, version, checksum, next-header offset, size and
// checksum.
constexpr std::size_t kStart = 32;
// The six signature bytes every 7z archive starts with.
const char kMagic[] = "7z\xBC\xAF\x27\x1C";

// A one-shot zlib CRC-32, the checksum 7z uses throughout.
std::uint32_t crc_of(const void* p, std::size_t n) {
    return static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), static_cast<const Bytef*>(p), static_cast<uInt>(n)));
}

// Little-endian value of `bytes` bytes, built from the last byte down; for example the bytes 01 02
// read with bytes 2 give 0x0201.
std::uint64_t le(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Appends `v` as `bytes` little-endian bytes, the inverse of le.
void put_le(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// A short read from the volumes is retried until `n` bytes arrive; a zero or negative count fails,
// so running out of volumes counts as missing data.
bool read_full(const VolumeSet& v, std::uint64_t at, unsigned char* p, std::size_t n) {
    while (n > 0) {
        const long long got = v.read_at(at, p, n);
        if (got <= 0) return false;
        at += static_cast<std::uint64_t>(got);
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// Where each packed stream lies in the volumes; false when one reaches past the end.
bool pack_offsets(const VolumeSet& v, const Streams& s, std::vector<std::uint64_t>* at) {
    // Callers have already checked that the volumes hold at least kStart bytes, so this
    // subtraction cannot wrap. Comparing each size against what is left, rather than adding, keeps
    // a huge size from overflowing `pos`.
    if (s.pack_pos > v.size() - kStart) return false;
    std::uint64_t pos = kStart + s.pack_pos;
    for (std::uint64_t size : s.pack_sizes) {
        if (size > v.size() - pos) return false;
        at->push_back(pos);
        pos += size;
    }
    return true;
}

// An empty `key` means there is nothing to report, and the caller then hands the archive to the
// library unchanged.
struct Failure {
    const char* key = nullptr;
    std::string detail;
};

// No key from this password: one that is not UTF-8 fits no archive; an
// archive asking for too many keys we do not read.
void key_failure(const packer::sevenz::Keys& keys, Failure* fail) {
    if (keys.too_many()) {
        fail->key = err::kSevenZEncrypted;
        fail->detail = "7z: zu viele verschiedene Schluessel";
    } else {
        fail->key = err::kPasswordWrong;
        fail->detail = "7z: kein Schluessel aus diesem Passwort";
    }
}

// A header stored as one coder's output (LZMA, LZMA2 or copy) over one
// packed stream, decrypted first when the plan says so. False with `fail`
// empty when the header is in the clear and the library should see it as
// it is; a sealed header fails with a key: no password, a layout we do not
// read, missing bytes. Past decryption, failing to decode to the checksum
// is left to the caller (a wrong password).
bool decode_header(const VolumeSet& v, const Streams& s, packer::sevenz::Keys& keys, std::string* out, Failure* fail) {
    const bool sealed = !s.plans.empty() && s.plans[0].encrypted;
    // An unsealed header that is not in a form handled here stays quiet so that the library can
    // judge it; only a sealed one turns into a reported failure.
    auto refuse = [&](const char* key, const char* detail) {
        if (sealed) *fail = Failure{key, detail};
        return false;
    };
    std::uint64_t size = 0;
    // Only the simple case is taken: one folder, one coder and one packed stream, with a known,
    // nonzero size within the cap.
    if (s.folders.size() != 1 || s.pack_sizes.size() != 1 || s.folders[0].coders.size() != 1 ||
        !s.folders[0].final_size(&size) || size == 0 || size > kMaxHeaderBytes || s.pack_sizes[0] > kMaxHeaderBytes)
        return refuse(err::kSevenZEncrypted, "7z: verschluesselter Kopf in unbekannter Form");
    const packer::sevenz::Folder& f = s.folders[0];
    const packer::sevenz::PackPlan& plan = s.plans[0];
    const std::uint64_t id = f.coders[0].id_value();
    const std::string& props = f.coders[0].props;
    lzma_filter filters[2] = {{id == 0x21 ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1, nullptr},
                              {LZMA_VLI_UNKNOWN, nullptr}};
    // With the copy coder (id 0) the stored bytes are the header itself, so their count must equal
    // the unpacked size. For a sealed header that count is the decrypted plain size.
    if (id == 0) {
        if ((sealed ? plan.plain : s.pack_sizes[0]) != size)
            return refuse(err::kSevenZEncrypted, "7z: verschluesselter Kopf in unbekannter Form");
    } else if ((id != 0x21 && id != 0x030101) ||
               lzma_properties_decode(&filters[0], nullptr, reinterpret_cast<const std::uint8_t*>(props.data()),
                                      props.size()) != LZMA_OK) {
        return refuse(err::kSevenZEncrypted, "7z: verschluesselter Kopf in unbekannter Form");
    }
    // lzma_properties_decode allocates the coder options with malloc. This hands them to free on
    // every return below; for copy the pointer stays null.
    std::unique_ptr<void, decltype(&free)> options(filters[0].options, &free);

    std::vector<std::uint64_t> at;
    std::vector<unsigned char> in;
    // A stream that reaches past the volumes, or that cannot be read in full, leaves `at` empty
    // and is reported as a missing header.
    if (pack_offsets(v, s, &at)) {
        in.resize(static_cast<std::size_t>(s.pack_sizes[0]));
        if (!read_full(v, at[0], in.data(), in.size())) at.clear();
    }
    if (at.empty()) return refuse(err::kDamaged, "7z: verschluesselter Kopf fehlt");
    if (sealed) {
        if (!keys.has_password()) return refuse(err::kPassword, "7z: verschluesselter Kopf");
        packer::sevenz::Key key;
        // Decryption runs over whole 16-byte blocks: a plain size of 100 decrypts 112 bytes in
        // place, and the buffer is then cut back to 100.
        const std::size_t whole = static_cast<std::size_t>((plan.plain + 15) / 16 * 16);
        if (!keys.get(plan.props, &key) || !packer::sevenz::decrypt(key, plan.props.iv.data(), in.data(), in.data(), whole)) {
            key_failure(keys, fail);
            return false;
        }
        in.resize(static_cast<std::size_t>(plan.plain));
    }
    if (id == 0) {
        out->assign(in.begin(), in.end());
    } else {
        packer::common::LzmaStream owned;
        lzma_stream& z = owned.strm;
        if (lzma_raw_decoder(&z, filters) != LZMA_OK) return false;
        // The output buffer is exactly the folder's unpacked size, so the decoder can never write
        // more than the header claims to be.
        out->assign(static_cast<std::size_t>(size), '\0');
        z.next_in = in.data();
        z.avail_in = in.size();
        z.next_out = reinterpret_cast<std::uint8_t*>(out->data());
        z.avail_out = out->size();
        const lzma_ret rc = lzma_code(&z, LZMA_FINISH);
        // The header is accepted once the output is full. LZMA_BUF_ERROR is allowed too, because a
        // stream without an end marker stops with the output filled.
        const bool whole = z.avail_out == 0 && (rc == LZMA_OK || rc == LZMA_STREAM_END || rc == LZMA_BUF_ERROR);
        if (!whole) return false;
    }
    // If the checksum does not match, the result is false with `fail` still empty, and open treats
    // that as a wrong password when the header was sealed.
    return !f.has_crc || crc_of(out->data(), out->size()) == f.crc;
}

}  // namespace

// Reaches into View's private members for open, which builds each view this way before handing it
// out.
struct Builder {
    static std::unique_ptr<View> make(const VolumeSet& v, bool key_checked) {
        std::unique_ptr<View> view(new View(v));
        view->key_checked_ = key_checked;
        return view;
    }
    static void set_encrypted(View& view, bool encrypted) { view.encrypted_ = encrypted; }

    // The header without AES coders and with large LZMA2 streams decoded,
    // and the packed streams behind it. `aes`: whether there were AES
    // coders to remove.
    static bool build(View& view, const unsigned char* start, const std::string& header, packer::sevenz::Keys& keys,
                      bool* aes, Failure* fail) {
        Cursor c{reinterpret_cast<const unsigned char*>(header.data()), header.size()};
        // The decoded header must begin with the Header property id; anything else is not
        // rewritten here.
        if (c.byte() != kHeader) return false;
        std::string out(1, static_cast<char>(kHeader));
        int id = c.byte();
        // Archive properties are copied verbatim: each entry is a type followed by a
        // length-prefixed body, ending with a type of 0.
        if (id == kArchiveProperties) {
            const std::size_t from = c.at - 1;
            for (int type = c.byte(); c.ok && type != 0; type = c.byte()) c.skip(c.number());
            out += header.substr(from, c.at - from);
            id = c.byte();
        }
        // A failed parse, or additional streams, are not rewritten here, so build returns false.
        if (!c.ok || id == kAdditionalStreamsInfo) return false;
        Streams s;
        *aes = false;
        // The streams info is parsed, AES coders are stripped, and LZMA2 streams of at least
        // kMinDecoded are marked for decoding here. It is then written out again, and the rest of
        // the header follows unchanged.
        if (id == kMainStreamsInfo) {
            if (!packer::sevenz::parse_streams(c, &s) || !packer::sevenz::strip(&s, aes)) return false;
            packer::sevenz::plain_lzma2(&s, kMinDecoded);
            out.push_back(static_cast<char>(kMainStreamsInfo));
            out += packer::sevenz::emit_streams(s);
            out += header.substr(c.at);
        } else {
            out += header.substr(c.at - 1);
        }
        // Without main streams, `s` is empty, so the view holds just the start header and the
        // header.
        std::vector<std::uint64_t> real;
        if (!pack_offsets(view.volumes_, s, &real)) return false;

        // Start header, packed streams, header.
        std::string& bytes = view.bytes_;
        // The new start header keeps the archive's version bytes. Its checksum and tail are
        // appended once the header is known.
        bytes.assign(kMagic, 6);
        bytes.push_back(static_cast<char>(start[6]));
        bytes.push_back(static_cast<char>(start[7]));
        std::uint64_t pos = kStart;
        View::Segment first;
        first.length = kStart;
        view.segments_.push_back(first);
        for (std::size_t i = 0; i < real.size(); ++i) {
            const packer::sevenz::PackPlan& plan = s.plans[i];
            View::Segment seg;
            seg.start = pos;
            seg.real = real[i];
            // Decrypted and decoded streams appear at their plain size, and stored streams at
            // their packed size. Each segment's virtual start is the sum of the lengths before it.
            seg.length = plan.encrypted || plan.lzma2 ? plan.plain : s.pack_sizes[i];
            seg.kind = plan.encrypted ? View::Segment::Encrypted : View::Segment::Stored;
            if (plan.lzma2) {
                seg.kind = View::Segment::Decoded;
                seg.stream = view.decoded_.size();
                view.decoded_.push_back({real[i], s.pack_sizes[i], plan.plain, plan.lzma2_props});
                seg.x86 = plan.x86;
            }
            if (plan.encrypted) {
                seg.iv = plan.props.iv;
                if (keys.has_password()) {
                    if (!keys.get(plan.props, &seg.key)) {
                        key_failure(keys, fail);
                        return false;
                    }
                    seg.keyed = true;
                }
            }
            // An empty stream gets no segment; the next segment starts at the same position.
            if (seg.length > 0) view.segments_.push_back(seg);
            pos += seg.length;
        }
        // The tail gives the header's offset after the start header, its size and its CRC, and the
        // start header's CRC covers those 20 bytes, as the reader expects.
        std::string tail;
        put_le(tail, pos - kStart, 8);
        put_le(tail, out.size(), 8);
        put_le(tail, crc_of(out.data(), out.size()), 4);
        put_le(bytes, crc_of(tail.data(), tail.size()), 4);
        bytes += tail;
        View::Segment head;
        head.start = pos;
        head.length = out.size();
        // The rebuilt header is kept in bytes_ right after the 32-byte start header, so a real of
        // 32 points into bytes_ and not into the volumes.
        head.real = bytes.size();
        bytes += out;
        view.segments_.push_back(head);
        view.size_ = pos + out.size();
        // The pool is sized by sysinfo::threads_for from the largest dictionary among the decoded
        // streams plus kAheadPerWorker.
        if (!view.decoded_.empty()) {
            // Each worker needs its dictionary and room for data decoded ahead.
            std::uint64_t dict = 0;
            for (const auto& d : view.decoded_) dict = std::max(dict, packer::sevenz::dict_size_of(d.props));
            view.workers_ = sysinfo::threads_for(dict + packer::sevenz::kAheadPerWorker);
        }
        return true;
    }
};

Outcome open(const VolumeSet& volumes, const std::string& password, std::unique_ptr<View>* view, std::string* key,
             std::string* detail) {
    unsigned char start[kStart];
    // A failed check up to the header returns Untouched, so the library sees the original archive
    // and reports any damage itself.
    if (volumes.size() < kStart || !read_full(volumes, 0, start, kStart) || std::memcmp(start, kMagic, 6) != 0)
        return Outcome::Untouched;
    // Whatever fails the archive's own checks stays with the library, which
    // reports it as damage.
    if (crc_of(start + 12, 20) != le(start + 8, 4)) return Outcome::Untouched;
    // The header's offset and size are checked against the volumes one subtraction at a time so
    // that no sum can overflow.
    const std::uint64_t offset = le(start + 12, 8), size = le(start + 20, 8);
    if (size == 0 || size > kMaxHeaderBytes || offset > volumes.size() - kStart || size > volumes.size() - kStart - offset)
        return Outcome::Untouched;
    std::string header(static_cast<std::size_t>(size), '\0');
    if (!read_full(volumes, kStart + offset, reinterpret_cast<unsigned char*>(header.data()), header.size()) ||
        crc_of(header.data(), header.size()) != le(start + 28, 4))
        return Outcome::Untouched;

    packer::sevenz::Keys keys(password);
    bool sealed = false;   // the header itself was encrypted
    bool checked = false;  // … and came out matching its checksum
    if (static_cast<unsigned char>(header[0]) == kEncodedHeader) {
        Cursor c{reinterpret_cast<const unsigned char*>(header.data()), header.size()};
        c.byte();
        Streams s;
        // The encoded-header streams info must be followed directly by its end byte. strip reports
        // in `sealed` whether an AES coder was removed.
        if (!packer::sevenz::parse_streams(c, &s) || c.p[c.at] != kEnd || !packer::sevenz::strip(&s, &sealed))
            return Outcome::Untouched;
        std::string plain;
        Failure fail;
        if (!decode_header(volumes, s, keys, &plain, &fail)) {
            if (fail.key) {
                *key = fail.key;
                *detail = fail.detail;
                return Outcome::Failed;
            }
            if (!sealed) return Outcome::Untouched;
            // Past the key, a header that does not decode to its checksum
            // means the key is wrong.
            *key = err::kPasswordWrong;
            *detail = "7z: Kopf passt nicht zum Passwort";
            return Outcome::Failed;
        }
        header.swap(plain);
        // A sealed header that passed its folder CRC proves the password; without a CRC it only
        // decoded.
        checked = sealed && s.folders[0].has_crc;
    }
    auto v = Builder::make(volumes, checked);
    bool aes = false;
    Failure fail;
    if (!Builder::build(*v, start, header, keys, &aes, &fail)) {
        if (fail.key) {
            *key = fail.key;
            *detail = fail.detail;
            return Outcome::Failed;
        }
        if (!sealed) return Outcome::Untouched;
        *key = err::kSevenZEncrypted;
        *detail = "7z: Aufbau des verschluesselten Archivs nicht lesbar";
        return Outcome::Failed;
    }
    // With no AES and no decoded streams there is nothing to change, and the library reads the
    // archive directly.
    if (!aes && v->decoded_streams() == 0 && !sealed) return Outcome::Untouched;
    Builder::set_encrypted(*v, aes || sealed);
    *view = std::move(v);
    return Outcome::Ready;
}

View::View(const VolumeSet& volumes) : volumes_(volumes) {}

View::~View() = default;

// Segments are sorted by start and the first one starts at 0. upper_bound finds the first segment
// starting after `pos`, and the one before it holds `pos` as long as `pos` is below size_.
const View::Segment& View::segment_at(std::uint64_t pos) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), pos,
                               [](std::uint64_t p, const Segment& s) { return p < s.start; });
    return *(it - 1);
}

long long View::read_at(std::uint64_t pos, std::size_t n, const unsigned char** data, std::string* key,
                        std::string* error) {
    // A read never crosses a segment boundary, so callers loop. For example, a segment starting at
    // 32 with length 100, read at 120 for 50 bytes, yields 12.
    if (pos >= size_ || n == 0) return 0;
    const Segment& s = segment_at(pos);
    const std::uint64_t at = pos - s.start;
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, s.length - at));
    switch (s.kind) {
        case Segment::Bytes:
            *data = reinterpret_cast<const unsigned char*>(bytes_.data()) + s.real + at;
            return static_cast<long long>(take);
        case Segment::Stored:
            // out_ only grows and is reused for each stored read. errno is cleared so that the
            // error below reports read_full's own cause, or else names missing data.
            out_.resize(std::max(out_.size(), take));
            errno = 0;
            if (!read_full(volumes_, s.real + at, out_.data(), take)) break;
            *data = out_.data();
            return static_cast<long long>(take);
        case Segment::Encrypted:
            ++encrypted_reads_;
            return read_encrypted(s, at, take, data, key, error);
        case Segment::Decoded: return read_decoded(s, at, take, data, key, error);
    }
    *key = err::kDamaged;
    *error = errno ? std::strerror(errno) : "7z: Daten fehlen";
    return -1;
}

long long View::read_decoded(const Segment& s, std::uint64_t at, std::size_t n, const unsigned char** data,
                             std::string* key, std::string* error) {
    // Only one stream is decoded at a time. Moving to another stream drops undo_ before decoder_,
    // because the Undo reader calls the decoder through a raw pointer. The pool is created once
    // and reused.
    if (!decoder_ || active_ != s.stream) {
        undo_.reset();
        decoder_.reset();
        if (!pool_) pool_ = std::make_unique<pcompress::OrderedPool>(workers_);
        decoder_ = std::make_unique<packer::sevenz::Decoder>(volumes_, decoded_[s.stream], *pool_);
        if (s.x86) {
            packer::sevenz::Decoder* d = decoder_.get();
            undo_ = std::make_unique<packer::sevenz::Undo>(
                [d](std::uint64_t pos, std::size_t len, const unsigned char** p, std::string* e) {
                    return d->read(pos, len, p, e);
                });
        }
        active_ = s.stream;
    }
    const long long got = undo_ ? undo_->read(at, n, data, error) : decoder_->read(at, n, data, error);
    if (got > 0) return got;
    // The walker made sure the stream holds all of the segment: an early
    // end is damage as well.
    *key = err::kDamaged;
    // On -1 the decoder has already set `error`, and only the key is added.
    if (got == 0) *error = "7z: LZMA2-Daten zu kurz";
    return -1;
}

std::uint64_t View::real_offset(std::uint64_t pos) const {
    if (pos >= size_) return volumes_.size();
    const Segment& s = segment_at(pos);
    const std::uint64_t at = pos - s.start;
    switch (s.kind) {
        case Segment::Bytes: return s.real == 0 ? at : volumes_.size();  // the start header, or the header at the end
        case Segment::Stored:
        case Segment::Encrypted: return s.real + at;
        case Segment::Decoded: {
            const packer::sevenz::Stream& d = decoded_[s.stream];
            // Decoded positions map to the packed stream in proportion. For example, with 10 MiB
            // packed and 40 MiB plain, position 20 MiB maps to 5 MiB into the stream; long double
            // keeps the product from overflowing.
            return d.at + static_cast<std::uint64_t>(static_cast<long double>(at) * d.packed / s.length);
        }
    }
    return pos;
}

long long View::read_encrypted(const Segment& s, std::uint64_t at, std::size_t n, const unsigned char** data,
                               std::string* key, std::string* error) {
    if (!s.keyed) {
        *key = err::kPassword;
        *error = "7z: verschluesselte Daten";
        return -1;
    }
    // Whole blocks around the wanted range, with the ciphertext block just
    // before as the IV (the coder's own IV for the first).
    const std::uint64_t first = at / 16;
    const std::uint64_t end = (at + n + 15) / 16;
    const bool chained = first > 0;
    const std::size_t blocks = static_cast<std::size_t>(end - first);
    // scratch_ holds the ciphertext, including the IV block, followed by room for the plain
    // blocks.
    scratch_.resize(blocks * 16 * 2 + 16);
    unsigned char* cipher = scratch_.data();
    unsigned char* plain = scratch_.data() + blocks * 16 + 16;
    const std::uint64_t from = s.real + (first - (chained ? 1 : 0)) * 16;
    const std::size_t span = blocks * 16 + (chained ? 16 : 0);
    if (!read_full(volumes_, from, cipher, span)) {
        *key = err::kDamaged;
        *error = "7z: verschluesselte Daten fehlen";
        return -1;
    }
    const unsigned char* iv = chained ? cipher : s.iv.data();
    if (!packer::sevenz::decrypt(s.key, iv, cipher + (chained ? 16 : 0), plain, blocks * 16)) {
        *key = err::kDamaged;
        *error = "7z: Entschluesselung";
        return -1;
    }
    *data = plain + (at - first * 16);
    return static_cast<long long>(n);
}

}  // namespace packer::sevenz
