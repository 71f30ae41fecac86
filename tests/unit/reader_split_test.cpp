// Split sets of every format, read from the first and from a later member:
// the parts are one byte range, whatever the part boundaries cut through.
#include <gtest/gtest.h>

#include "packer/formats.h"
#include "reader_fixture.h"

using testutil::TempDir;
using testutil::q;
using testutil::sh;

TEST(ReaderSplit, EveryFormatFromAnyMemberAtSeveralPartSizes) {
    TempDir d;
    readertest::reader_tree(d / "src");
    const auto original = testutil::snapshot(d / "src");
    // 65536 is the smallest part; the odd size cuts elsewhere in blocks and headers.
    for (const std::uint64_t part : {std::uint64_t{65536}, std::uint64_t{3 * 65536 + 777}}) {
        for (const auto& row : packer::kFormats) {
            SCOPED_TRACE(std::string(row.label) + " parts of " + std::to_string(part));
            const std::string archive = d / (std::string("s") + row.extension);
            packer::PackOptions options;
            options.format = row.format;
            options.split_bytes = part;
            options.threads = 2;
            options.checksums = false;
            const packer::Result packed = packer::pack({d / "src/d"}, archive, options, nullptr);
            ASSERT_TRUE(packed.ok) << packed.error << " " << packed.detail;
            ASSERT_GE(packed.parts.size(), 2u);
            readertest::expect_reads(packed.parts.front(), d.path(), original, row.label);
            readertest::expect_reads(packed.parts[1], d.path(), original, row.label);
            readertest::expect_reads(packed.parts.back(), d.path(), original, row.label);
            for (const auto& p : packed.parts) std::filesystem::remove(p);
        }
    }
}

// A plain tar split by another tool so that a part boundary falls inside an
// entry's header.
TEST(ReaderSplit, PlainTarCutInsideAHeader) {
    TempDir d;
    readertest::reader_tree(d / "src");
    const auto original = testutil::snapshot(d / "src");
    // Named in this order, the big file comes first and a header lies beyond it.
    ASSERT_EQ(sh("cd " + q(d.path()) + " && tar -cf x.tar -C src d/noise.bin d/sub"), 0);
    const std::string tar = testutil::read(d / "x.tar");
    // The first header beyond 4 * 65536 bytes.
    std::size_t header = 0;
    for (std::size_t at = 4 * 65536; at + 512 <= tar.size() && header == 0; at += 512)
        if (tar.compare(at + 257, 5, "ustar") == 0) header = at;
    ASSERT_NE(header, 0u);
    const std::size_t part = (header + 100) / 4;
    ASSERT_EQ(sh("cd " + q(d.path()) + " && split -b " + std::to_string(part) +
                 " -d -a 3 --numeric-suffixes=1 x.tar p.tar. && rm x.tar"),
              0);
    readertest::expect_reads(d / "p.tar.001", d.path(), original, "TAR");
    readertest::expect_reads(d / "p.tar.004", d.path(), original, "TAR");
}

// A whole tar.gz in the first member and garbage in a stray second one.
TEST(ReaderSplit, StrayMemberAfterACompleteStreamIsDamage) {
    TempDir d;
    readertest::reader_tree(d / "src");
    ASSERT_EQ(sh("cd " + q(d.path()) + " && (tar -czf g.tar.gz.001 -C src d) && (head -c 70000 /dev/urandom > g.tar.gz.002)"), 0);
    readertest::expect_fails(d / "g.tar.gz.001", d.path(), "err.damaged");
    readertest::expect_fails(d / "g.tar.gz.002", d.path(), "err.damaged");
}
