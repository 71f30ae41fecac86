/*
 * Checks that packer::is_archive accepts a path only when it has a known archive extension,
 * resolves to a regular file (a symlink counts), and starts with a header the reader recognises.
 * It also checks that a split set is recognised from any numbered volume while the first volume
 * exists. The zip, tar and split tools must be installed; the 7z case runs only when that tool is
 * present.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "packer/formats.h"
#include "test_util.h"

using testutil::TempDir;


TEST(IsArchive, NeedsKnownExtensionRegularFileAndReadableHeader) {
    TempDir d;
    testutil::write(d / "a", "hello");
    // data.bin is a byte copy of ok.zip, so its rejection shows that valid content alone is not
    // enough without a known extension.
    ASSERT_EQ(std::system(("cd '" + d.path() + "' && zip -q ok.zip a && cp ok.zip data.bin").c_str()), 0);
    // fremd.zip has a known extension but a foreign header, followed by filler.
    testutil::write(d / "fremd.zip", std::string("Rar!\x1a\x07\x00", 7) + std::string(100, 'x'));
    testutil::write(d / "random.zip", std::string(4096, '\x5a'));
    testutil::write(d / "empty.tar", "");
    // A directory with an archive name must be refused because it is not a regular file.
    std::filesystem::create_directories(d / "pack.zip");
    std::filesystem::create_symlink(d / "ok.zip", d / "link.zip");

    EXPECT_TRUE(packer::is_archive(d / "ok.zip"));
    EXPECT_TRUE(packer::is_archive(d / "link.zip"));
    EXPECT_FALSE(packer::is_archive(d / "data.bin"));
    EXPECT_FALSE(packer::is_archive(d / "fremd.zip"));
    EXPECT_FALSE(packer::is_archive(d / "random.zip"));
    EXPECT_FALSE(packer::is_archive(d / "pack.zip"));
    EXPECT_FALSE(packer::is_archive(d / "missing.zip"));
    EXPECT_FALSE(packer::is_archive(d / "empty.tar"));
    // Encrypted names: unreadable without the password, yet an archive.
    if (std::system(("cd '" + d.path() + "' && 7z a -pHase42 -mhe=on hidden.7z a >/dev/null 2>&1").c_str()) == 0) {
        EXPECT_TRUE(packer::is_archive(d / "hidden.7z"));
    }
}

TEST(IsArchive, ReadsASplitSetFromAnyMember) {
    TempDir d;
    const std::string src = d / "tree";
    std::filesystem::create_directories(src);
    testutil::write(src + "/f.txt", std::string(300000, 'q'));
    // Splitting into 100000-byte pieces with three-digit suffixes starting at 1 turns the tar,
    // which holds 300000 data bytes plus headers, into volumes .001 through at least .003.
    const std::string cmd = "tar -cf '" + (d / "s.tar") + "' -C '" + src + "' . && split -b 100000 -d -a 3 "
                            "--numeric-suffixes=1 '" + (d / "s.tar") + "' '" + (d / "s.tar.") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Only the volumes remain, so success must come from reading the set.
    std::filesystem::remove(d / "s.tar");
    EXPECT_TRUE(packer::is_archive(d / "s.tar.001"));
    EXPECT_TRUE(packer::is_archive(d / "s.tar.003"));
    std::filesystem::remove(d / "s.tar.001");
    // Without the first volume, even a member that is still present is no longer an archive.
    EXPECT_FALSE(packer::is_archive(d / "s.tar.002"));
}
