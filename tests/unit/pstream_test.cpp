#include <gtest/gtest.h>

#include <bzlib.h>
#include <lz4frame.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "memory_sink.h"
#include "test_util.h"
#include "packer/tar/pstream.h"
#include "packer/io/sink.h"

namespace {

using Bytes = std::string;

using testutil::MemorySink;

using testutil::sample;

// Writes in uneven slices, as the archive library does.
Bytes compress(pcompress::Kind kind, const Bytes& data, int level, int threads) {
    MemorySink sink;
    auto stream = pcompress::open(kind, &sink, level, threads);
    EXPECT_TRUE(stream);
    std::size_t pos = 0, step = 1;
    while (pos < data.size()) {
        const std::size_t n = std::min(step, data.size() - pos);
        EXPECT_TRUE(stream->write(data.data() + pos, n));
        pos += n;
        step = step * 7 % 300007 + 1;
    }
    EXPECT_TRUE(stream->close());
    return sink.bytes;
}

// zlib in gzip mode; `members` counts the gzip members found.
bool gunzip(const Bytes& in, Bytes& out, int& members) {
    out.clear();
    members = 0;
    std::size_t pos = 0;
    while (pos < in.size()) {
        z_stream z{};
        if (inflateInit2(&z, 16 + 15) != Z_OK) return false;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + pos));
        z.avail_in = static_cast<uInt>(in.size() - pos);
        char buf[65536];
        int rc;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            rc = inflate(&z, Z_NO_FLUSH);
            out.append(buf, sizeof buf - z.avail_out);
        } while (rc == Z_OK);
        pos = in.size() - z.avail_in;
        inflateEnd(&z);
        if (rc != Z_STREAM_END) return false;
        ++members;
    }
    return true;
}

// libbz2 one stream after the other; `streams` counts them, `block` is the
// block-size digit of the first header.
bool bunzip(const Bytes& in, Bytes& out, int& streams, char& block) {
    out.clear();
    streams = 0;
    block = in.size() > 3 ? in[3] : '?';
    std::size_t pos = 0;
    while (pos < in.size()) {
        bz_stream z{};
        if (BZ2_bzDecompressInit(&z, 0, 0) != BZ_OK) return false;
        z.next_in = const_cast<char*>(in.data() + pos);
        z.avail_in = static_cast<unsigned>(in.size() - pos);
        char buf[65536];
        int rc;
        do {
            z.next_out = buf;
            z.avail_out = sizeof buf;
            rc = BZ2_bzDecompress(&z);
            out.append(buf, sizeof buf - z.avail_out);
        } while (rc == BZ_OK);
        pos = in.size() - z.avail_in;
        BZ2_bzDecompressEnd(&z);
        if (rc != BZ_STREAM_END) return false;
        ++streams;
    }
    return true;
}

bool unlz4(const Bytes& in, Bytes& out, int& frames) {
    out.clear();
    frames = 0;
    LZ4F_dctx* d = nullptr;
    if (LZ4F_isError(LZ4F_createDecompressionContext(&d, LZ4F_VERSION))) return false;
    std::size_t pos = 0;
    std::size_t hint = 1;
    char buf[65536];
    while (pos < in.size()) {
        std::size_t src = in.size() - pos;
        std::size_t dst = sizeof buf;
        hint = LZ4F_decompress(d, buf, &dst, in.data() + pos, &src, nullptr);
        if (LZ4F_isError(hint)) break;
        out.append(buf, dst);
        pos += src;
        if (hint == 0) ++frames;
    }
    LZ4F_freeDecompressionContext(d);
    return !LZ4F_isError(hint) && hint == 0 && pos == in.size();
}

std::uint32_t le32(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

const std::size_t kMiB = 1024 * 1024;

// The gzip tool itself (integrity check and content); true when it is not
// installed.
bool gzip_tool_accepts(const Bytes& gz, const Bytes& expected) {
    if (std::system("command -v gzip >/dev/null 2>&1") != 0) return true;
    testutil::TempDir d;
    testutil::write(d / "x.gz", gz);
    const std::string cmd = "gzip -t '" + (d / "x.gz") + "' && gzip -dc '" + (d / "x.gz") + "' > '" +
                            (d / "x") + "'";
    return std::system(cmd.c_str()) == 0 && testutil::read(d / "x") == expected;
}

// One gzip member whatever the size; chunk borders at 1 MiB are the cases
// where a wrong dictionary, flush or final marker would show.
TEST(GzipStream, OneMemberAroundChunkBorders) {
    for (std::size_t size : {std::size_t(1), std::size_t(40000), kMiB - 1, kMiB, kMiB + 1, 2 * kMiB,
                             3 * kMiB + 12345}) {
        for (int threads : {1, 3}) {
            const Bytes data = sample(size, static_cast<unsigned>(size));
            const Bytes gz = compress(pcompress::Kind::Gzip, data, 6, threads);
            ASSERT_GE(gz.size(), 18u);
            EXPECT_EQ(gz.substr(0, 10), Bytes("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10));
            Bytes back;
            int members = 0;
            ASSERT_TRUE(gunzip(gz, back, members)) << size;
            EXPECT_EQ(members, 1) << size;
            EXPECT_TRUE(back == data) << size;
            const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                    static_cast<uInt>(data.size()));
            EXPECT_EQ(le32(gz, gz.size() - 8), crc);
            EXPECT_EQ(le32(gz, gz.size() - 4), static_cast<std::uint32_t>(size));
            EXPECT_LT(gz.size(), size / 2 + 64) << "compresses like one deflate stream";
        }
    }
}

// The carried-over window keeps the ratio near a serial deflate even for
// data whose repeats lie across chunk borders.
TEST(GzipStream, DictionaryCarriesAcrossChunks) {
    const Bytes block = sample(20000, 99);
    Bytes data;
    while (data.size() < 3 * kMiB) data += block;
    const Bytes gz = compress(pcompress::Kind::Gzip, data, 6, 2);
    uLongf serial_len = compressBound(static_cast<uLong>(data.size()));
    Bytes serial(serial_len, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(serial.data()), &serial_len,
                        reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 6),
              Z_OK);
    EXPECT_LT(gz.size(), serial_len + 200);
}

TEST(GzipStream, EmptyStreamIsAValidEmptyFile) {
    MemorySink sink;
    auto stream = pcompress::open(pcompress::Kind::Gzip, &sink, 6, 2);
    ASSERT_TRUE(stream->close());
    // Header, the final empty deflate block (2 bytes), CRC 0 and length 0.
    EXPECT_EQ(sink.bytes.size(), 10u + 2u + 8u);
    EXPECT_EQ(sink.bytes.substr(sink.bytes.size() - 8), Bytes(8, '\0'));
    Bytes back;
    int members = 0;
    ASSERT_TRUE(gunzip(sink.bytes, back, members));
    EXPECT_TRUE(back.empty());
    EXPECT_TRUE(gzip_tool_accepts(sink.bytes, ""));
}

// Exactly 2 MiB: one chunk goes out during write, the second only at close
// (as the final piece) — never an empty trailing piece.
TEST(GzipStream, TwoMiBGiveTwoPieces) {
    const Bytes data = sample(2 * kMiB, 5);
    MemorySink sink;
    auto stream = pcompress::open(pcompress::Kind::Gzip, &sink, 1, 1);
    ASSERT_TRUE(stream->write(data.data(), data.size()));
    ASSERT_TRUE(stream->close());
    EXPECT_EQ(sink.writes, 1 + 2 + 1);  // header, two pieces, trailer
    Bytes back;
    int members = 0;
    ASSERT_TRUE(gunzip(sink.bytes, back, members));
    EXPECT_TRUE(back == data);
    EXPECT_TRUE(gzip_tool_accepts(sink.bytes, data));
}

TEST(Bzip2Stream, ConcatenatedStreamsAndClampedBlockSize) {
    struct Case {
        int level;
        char block;
        std::size_t chunk;
    };
    for (const Case c : {Case{12, '9', 899000}, Case{0, '1', 99000}, Case{6, '6', 599000}}) {
        // Two full chunks and one byte: three streams.
        const Bytes data = sample(2 * c.chunk + 1, static_cast<unsigned>(c.level));
        const Bytes bz = compress(pcompress::Kind::Bzip2, data, c.level, 2);
        Bytes back;
        int streams = 0;
        char block = 0;
        ASSERT_TRUE(bunzip(bz, back, streams, block)) << c.level;
        EXPECT_EQ(streams, 3) << c.level;
        EXPECT_EQ(block, c.block) << c.level;
        EXPECT_TRUE(back == data) << c.level;
    }
    Bytes back;
    int streams = 0;
    char block = 0;
    ASSERT_TRUE(bunzip(compress(pcompress::Kind::Bzip2, Bytes(), 6, 2), back, streams, block));
    EXPECT_EQ(streams, 1);
    EXPECT_TRUE(back.empty());
}

TEST(Lz4Stream, ConcatenatedFrames) {
    for (std::size_t size : {std::size_t(0), std::size_t(777), 4 * kMiB, 9 * kMiB + 3}) {
        const Bytes data = sample(size, 11);
        const Bytes lz = compress(pcompress::Kind::Lz4, data, 5, 2);
        Bytes back;
        int frames = 0;
        ASSERT_TRUE(unlz4(lz, back, frames)) << size;
        // Frame descriptor flags (after the 4-byte magic): content checksum bit.
        ASSERT_GT(lz.size(), 4u);
        EXPECT_TRUE(static_cast<unsigned char>(lz[4]) & 0x04) << "no content checksum, size " << size;
        EXPECT_EQ(frames, size == 0 ? 1 : static_cast<int>((size + 4 * kMiB - 1) / (4 * kMiB))) << size;
        EXPECT_TRUE(back == data) << size;
    }
}

// zstd: one frame whatever the thread count, with a content checksum that
// catches a damaged byte.
TEST(ZstdStream, OneFrameWithContentChecksum) {
    for (int threads : {1, 3}) {
        for (std::size_t size : {std::size_t(0), std::size_t(777), 9 * kMiB + 3}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(size) + " bytes");
            const Bytes data = sample(size, 13);
            const Bytes z = compress(pcompress::Kind::Zstd, data, 3, threads);
            ASSERT_GE(z.size(), 9u);
            EXPECT_EQ(ZSTD_findFrameCompressedSize(z.data(), z.size()), z.size()) << "one frame";
            // Frame header descriptor (after the magic): Content_Checksum_flag.
            EXPECT_TRUE(static_cast<unsigned char>(z[4]) & 0x04);
            Bytes back(size + 1, '\0');
            const std::size_t n = ZSTD_decompress(back.data(), back.size(), z.data(), z.size());
            ASSERT_FALSE(ZSTD_isError(n)) << ZSTD_getErrorName(n);
            back.resize(n);
            EXPECT_TRUE(back == data);
            if (size == 0) continue;
            Bytes bad = z;
            bad[bad.size() - 1] = static_cast<char>(bad[bad.size() - 1] ^ 0x40);  // in the checksum
            back.assign(size + 1, '\0');
            EXPECT_TRUE(ZSTD_isError(ZSTD_decompress(back.data(), back.size(), bad.data(), bad.size())));
        }
    }
    MemorySink failing(100);
    auto stream = pcompress::open(pcompress::Kind::Zstd, &failing, 1, 1);
    const Bytes data = sample(3 * kMiB, 5);
    const bool wrote = stream->write(data.data(), data.size());
    EXPECT_FALSE(wrote && stream->close()) << "a failed sink write must be reported";
}

// xz: one stream with CRC64 checks that decodes to the data; a set cancel
// flag makes the next write give up.
TEST(XzStream, Crc64StreamAndCancel) {
    for (int threads : {1, 2}) {
        const Bytes data = sample(3 * kMiB + 5, 17);
        const Bytes x = compress(pcompress::Kind::Xz, data, 1, threads);
        ASSERT_GE(x.size(), 12u);
        EXPECT_EQ(x[7], 0x04) << "stream flags: CRC64";
        lzma_stream z = LZMA_STREAM_INIT;
        ASSERT_EQ(lzma_stream_decoder(&z, UINT64_MAX, 0), LZMA_OK);
        Bytes back(data.size() + 1, '\0');
        z.next_in = reinterpret_cast<const std::uint8_t*>(x.data());
        z.avail_in = x.size();
        z.next_out = reinterpret_cast<std::uint8_t*>(back.data());
        z.avail_out = back.size();
        EXPECT_EQ(lzma_code(&z, LZMA_FINISH), LZMA_STREAM_END);
        back.resize(back.size() - z.avail_out);
        lzma_end(&z);
        EXPECT_TRUE(back == data) << threads;
    }
    MemorySink sink;
    std::atomic<bool> cancel{false};
    auto stream = pcompress::open(pcompress::Kind::Xz, &sink, 1, 2, &cancel);
    const Bytes data = sample(kMiB, 3);
    EXPECT_TRUE(stream->write(data.data(), data.size()));
    cancel = true;
    EXPECT_FALSE(stream->write(data.data(), data.size()));
    EXPECT_FALSE(stream->close());
}

// A sink that fails at the first piece. With one worker the back-pressure
// forces that piece to be delivered by the fourth chunk, so write() must
// report the failure from then on; nothing after the failed piece is written.
TEST(ChunkStream, FailedSinkWriteIsReported) {
    struct Case {
        pcompress::Kind kind;
        std::size_t chunk;
    };
    for (const Case c : {Case{pcompress::Kind::Gzip, kMiB}, Case{pcompress::Kind::Bzip2, 99000},
                         Case{pcompress::Kind::Lz4, 4 * kMiB}}) {
        MemorySink sink(1000);
        auto stream = pcompress::open(c.kind, &sink, 1, 1);
        const Bytes data = sample(5 * c.chunk, 3);
        bool all_true = true;
        for (std::size_t pos = 0; pos < data.size(); pos += 50000)
            all_true = stream->write(data.data() + pos, std::min<std::size_t>(50000, data.size() - pos)) &&
                       all_true;
        EXPECT_FALSE(all_true);
        EXPECT_FALSE(stream->close());
        EXPECT_LE(sink.bytes.size(), 10u);  // at most the gzip header got through
    }
    EXPECT_FALSE(pcompress::open(static_cast<pcompress::Kind>(7), nullptr, 1, 1));
}

TEST(ChunkStream, DestroyedWithoutCloseWritesNothingMore) {
    MemorySink sink;
    {
        auto stream = pcompress::open(pcompress::Kind::Lz4, &sink, 1, 2);
        const Bytes data = sample(5 * kMiB, 4);
        stream->write(data.data(), data.size());
    }
    EXPECT_TRUE(sink.bytes.empty());
}

}  // namespace
