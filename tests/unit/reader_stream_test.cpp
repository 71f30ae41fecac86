// Compressed tar as other tools write it, and every check the compressed
// formats carry: a broken checksum, a cut stream or trailing garbage is
// damage, zero padding is not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "reader_fixture.h"

using testutil::TempDir;
using testutil::q;
using testutil::sh;

namespace {

struct Stream {
    const char* name;
    const char* command;  // run in the work folder, which holds x.tar and src/d
    const char* label;
};

// Several members, frames or streams where the tool can write them: the
// tar is compressed in two halves and the results concatenated.
const Stream kIndependent[] = {
    {"pigz", "pigz -c x.tar > a", "TAR.GZ"},
    {"gzip members", "head -c 200000 x.tar | gzip > a && tail -c +200001 x.tar | gzip >> a", "TAR.GZ"},
    {"gzip zero padding", "gzip -c x.tar > a && head -c 3000 /dev/zero >> a", "TAR.GZ"},
    {"xz streams", "head -c 200000 x.tar | xz > a && tail -c +200001 x.tar | xz >> a", "TAR.XZ"},
    {"zstd frames", "head -c 200000 x.tar | zstd -q --check > a && tail -c +200001 x.tar | zstd -q >> a",
     "TAR.ZST"},
    {"lz4 frames", "head -c 200000 x.tar | lz4 -q > a && tail -c +200001 x.tar | lz4 -q -BX >> a", "TAR.LZ4"},
    {"lbzip2", "lbzip2 -c x.tar > a", "TAR.BZ2"},
    {"bzip2 streams", "head -c 200000 x.tar | bzip2 > a && tail -c +200001 x.tar | bzip2 >> a", "TAR.BZ2"},
    {"bsdtar --lzma", "bsdtar --lzma -cf a -C src d", "TAR.LZMA"},
    {"xz --format=lzma", "xz --format=lzma -c x.tar > a", "TAR.LZMA"},
};

using Patch = std::function<void(std::string&)>;

void flip(std::string& s, std::size_t at) { s[at] = static_cast<char>(s[at] ^ 0x10); }

// The last byte of the check of an xz stream with one block: the check sits
// right before the index, whose size the stream footer gives.
std::size_t xz_check_end(const std::string& s) {
    std::uint32_t backward = 0;
    std::memcpy(&backward, s.data() + s.size() - 8, 4);
    const std::size_t index = (static_cast<std::size_t>(backward) + 1) * 4;
    return s.size() - 12 - index - 1;
}

struct Broken {
    const char* name;
    const char* command;
    Patch patch;
};

const Broken kBroken[] = {
    {"gzip CRC-32", "gzip -c x.tar > a", [](std::string& s) { flip(s, s.size() - 8); }},
    {"gzip ISIZE", "gzip -c x.tar > a", [](std::string& s) { flip(s, s.size() - 4); }},
    {"gzip cut in the trailer", "gzip -c x.tar > a", [](std::string& s) { s.resize(s.size() - 3); }},
    {"gzip cut in the middle", "gzip -c x.tar > a", [](std::string& s) { s.resize(s.size() / 2); }},
    {"gzip garbage after the end", "gzip -c x.tar > a", [](std::string& s) { s += std::string(600, '\0') + "Muell"; }},
    {"lz4 content checksum", "lz4 -q -c x.tar > a", [](std::string& s) { flip(s, s.size() - 1); }},
    {"lz4 block checksum", "lz4 -q -c -BX --no-frame-crc x.tar > a", [](std::string& s) { flip(s, s.size() / 2); }},
    {"lz4 cut", "lz4 -q -c x.tar > a", [](std::string& s) { s.resize(s.size() - 6); }},
    {"zstd checksum", "zstd -q --check -c x.tar > a", [](std::string& s) { flip(s, s.size() - 1); }},
    {"zstd cut", "zstd -q -c x.tar > a", [](std::string& s) { s.resize(s.size() - 2); }},
    {"xz check", "xz --check=crc64 -c x.tar > a", [](std::string& s) { flip(s, xz_check_end(s)); }},
    {"xz garbage after the end", "xz -c x.tar > a", [](std::string& s) { s += "PK"; }},
    // Several blocks decode on several threads; damage in a later one counts.
    {"xz later block of many", "xz -T2 --block-size=4096 -c x.tar > a",
     [](std::string& s) { flip(s, s.size() * 3 / 4); }},
    {"bzip2 stream CRC", "bzip2 -c x.tar > a", [](std::string& s) { flip(s, s.size() - 2); }},
    {"bzip2 cut", "bzip2 -c x.tar > a", [](std::string& s) { s.resize(s.size() - 1); }},
};

class ReaderStream : public ::testing::Test {
protected:
    void SetUp() override {
        readertest::reader_tree(d / "src");
        original = testutil::snapshot(d / "src");
        ASSERT_EQ(sh("cd " + q(d.path()) + " && tar -cf x.tar -C src d"), 0);
    }
    TempDir d;
    std::map<std::string, std::string> original;
};

}  // namespace

TEST_F(ReaderStream, IndependentToolsStillRead) {
    for (const Stream& s : kIndependent) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(sh("cd " + q(d.path()) + " && rm -f a && (" + std::string(s.command) + ")"), 0);
        readertest::expect_reads(d / "a", d.path(), original, s.label);
    }
}

TEST_F(ReaderStream, BrokenChecksumsCutsAndTrailingGarbageAreDamage) {
    for (const Broken& b : kBroken) {
        SCOPED_TRACE(b.name);
        ASSERT_EQ(sh("cd " + q(d.path()) + " && rm -f a && (" + std::string(b.command) + ")"), 0);
        // Unbroken, each reads; only the patch makes it fail.
        readertest::expect_reads(d / "a", d.path(), original, "");
        std::string bytes = testutil::read(d / "a");
        b.patch(bytes);
        testutil::write(d / "a", bytes);
        readertest::expect_fails(d / "a", d.path(), "err.damaged");
    }
}

// Our own writers: the checks they write are verified too.
TEST_F(ReaderStream, OwnArchivesWithABrokenTrailerAreDamage) {
    const struct {
        packer::Format format;
        const char* label;
        Patch patch;
    } cases[] = {
        {packer::Format::TarGz, "TAR.GZ", [](std::string& s) { flip(s, s.size() - 6); }},
        {packer::Format::TarLz4, "TAR.LZ4", [](std::string& s) { flip(s, s.size() - 2); }},
        {packer::Format::TarBz2, "TAR.BZ2", [](std::string& s) { flip(s, s.size() - 2); }},
        {packer::Format::TarXz, "TAR.XZ", [](std::string& s) { s.resize(s.size() - 1); }},
        {packer::Format::TarZst, "TAR.ZST", [](std::string& s) { s.resize(s.size() - 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string archive = d / "own";
        packer::PackOptions options;
        options.format = c.format;
        options.checksums = false;
        options.threads = 2;
        const packer::Result packed = packer::pack({d / "src/d"}, archive, options, nullptr);
        ASSERT_TRUE(packed.ok) << packed.error << " " << packed.detail;
        readertest::expect_reads(archive, d.path(), original, c.label);
        std::string bytes = testutil::read(archive);
        c.patch(bytes);
        testutil::write(archive, bytes);
        readertest::expect_fails(archive, d.path(), "err.damaged");
    }
}

// gzip in gzip in gzip …: one layer is undone, what is inside is no tar.
TEST_F(ReaderStream, NestedCompressionIsRefused) {
    ASSERT_EQ(sh("cd " + q(d.path()) + " && head -c 10000000 /dev/zero > zeros && tar -cf n0 zeros && "
                 "(for i in 1 2 3 4 5; do gzip -c n$((i-1)) > n$i; done && xz -c n1 > nx)"),
              0);
    readertest::expect_fails(d / "n5", d.path(), "err.unsupported", "komprimierte Daten in komprimierten Daten");
    readertest::expect_fails(d / "nx", d.path(), "err.unsupported", "komprimierte Daten in komprimierten Daten");
}
