/*
 * Tests the name rules in packer/formats.h. Some are pure string functions: format lookup,
 * extension and label fallback, archive suffix length, path splitting and entry normalisation.
 * Others look at a TempDir to decide which output and unpack names are still free. In those tests,
 * files and links are created before a call so that they occupy candidate names.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "packer/formats.h"
#include "test_util.h"

using namespace packer;
using testutil::TempDir;

TEST(Formats, NameLookupAcceptsNamesAndLabelsInAnyCase) {
    struct Case {
        const char* name;
        bool ok;
        Format format;
    };
    // Every failing case expects Zip, the value returned when the name is not recognised.
    const Case cases[] = {
        {"ZIP", true, Format::Zip},       {"zip", true, Format::Zip},    {"7Z", true, Format::SevenZ},
        {"Tar.Gz", true, Format::TarGz},  {"TAR.XZ", true, Format::TarXz}, {"tar.zst", true, Format::TarZst},
        {"tar.bz2", true, Format::TarBz2}, {"tar.lz4", true, Format::TarLz4}, {"Tar", true, Format::Tar},
        {"tgz", false, Format::Zip},      {"gz", false, Format::Zip},    {".zip", false, Format::Zip},
        {"targz", false, Format::Zip},    {"", false, Format::Zip},
    };
    for (const auto& c : cases) {
        // ok starts out opposite to the expected value, so each case proves that format_from_name
        // writes the flag.
        bool ok = !c.ok;
        EXPECT_EQ(format_from_name(c.name, &ok), c.format) << c.name;
        EXPECT_EQ(ok, c.ok) << c.name;
    }
    // A null flag pointer is allowed, and the fallback is still Zip.
    EXPECT_EQ(format_from_name("nope", nullptr), Format::Zip);
}

TEST(Formats, OutOfRangeValuesFallBackToZip) {
    EXPECT_STREQ(extension(static_cast<Format>(8)), ".zip");
    EXPECT_STREQ(label(static_cast<Format>(-1)), "ZIP");
    EXPECT_STREQ(extension(Format::TarLz4), ".tar.lz4");
    EXPECT_TRUE(supports_password(Format::Zip));
    EXPECT_FALSE(supports_password(Format::SevenZ));
}

TEST(Names, PureRules) {
    struct ExtCase {
        const char* name;
        std::size_t len;
    };
    // The length includes the dot and ignores case, for example ".TAR.ZST" is 8 and ".tbz2" is 5.
    // A bare ".gz" or ".rar" gives 0, and a name that is only ".zip" still gives 4.
    for (const auto& c : std::initializer_list<ExtCase>{{"Backup.TAR.ZST", 8}, {"x.tbz2", 5}, {"x.tgz", 4},
                                                        {"x.gz", 0}, {"x.rar", 0}, {".zip", 4}, {"a.TzSt", 5},
                                                        {"x.tar.lz4", 8}, {"x.tbz", 4}, {"x.7z", 3}})
        EXPECT_EQ(archive_ext_len(c.name), c.len) << c.name;

    struct PathCase {
        const char* path;
        const char* name;
        const char* parent;
    };
    // Trailing slashes are dropped before splitting, so "a/b//" yields name "b" and parent "a",
    // and a bare name has an empty parent.
    for (const auto& c : std::initializer_list<PathCase>{
             {"a/b/", "b", "a"}, {"file", "file", ""}, {"/", "", "/"}, {"/x/y.zip", "y.zip", "/x"}, {"a/b//", "b", "a"}}) {
        EXPECT_EQ(name_of(c.path), c.name) << c.path;
        if (std::string(c.path) != "/") {
            EXPECT_EQ(parent_of(c.path), c.parent) << c.path;
        }
    }

    // Leading "./" segments and a trailing slash are removed, but an inner "./" and a leading
    // "../" are kept as they are.
    for (const auto& [in, out] : std::initializer_list<std::pair<const char*, const char*>>{
             {"./dir/", "dir"}, {"./", ""}, {"././a", "a"}, {"a/./b", "a/./b"}, {"/abs/", "/abs"}, {"../x", "../x"}})
        EXPECT_EQ(norm_entry(in), out) << in;
}

TEST(Names, UniquePathSkipsEveryTakenForm) {
    TempDir d;
    const std::string dir = d.path();
    EXPECT_EQ(unique_path(dir, "a", ".zip", true), dir + "/a.zip");

    testutil::write(d / "a.zip", "x");
    EXPECT_EQ(unique_path(dir, "a", ".zip", false), dir + "/a (2).zip");
    std::filesystem::remove(d / "a.zip");

    // A leftover .part file occupies the name just like the finished archive.
    testutil::write(d / "a.zip.part", "x");
    EXPECT_EQ(unique_path(dir, "a", ".zip", false), dir + "/a (2).zip");
    std::filesystem::remove(d / "a.zip.part");

    // A first volume a.zip.001 counts as taking the name only when the last argument is true.
    testutil::write(d / "a.zip.001", "x");
    EXPECT_EQ(unique_path(dir, "a", ".zip", false), dir + "/a.zip");
    EXPECT_EQ(unique_path(dir, "a", ".zip", true), dir + "/a (2).zip");

    // A dangling link still occupies its name.
    std::filesystem::create_symlink(d / "nowhere", d / "b.zip");
    EXPECT_EQ(unique_path(dir, "b", ".zip", false), dir + "/b (2).zip");
    // With an empty folder, the result is the bare relative name.
    EXPECT_EQ(unique_path("", "zz-not-here", ".zip", false), "zz-not-here.zip");
}

TEST(Names, SuggestOutput) {
    TempDir d;
    std::filesystem::create_directories(d / "Docs/photos.2024");
    testutil::write(d / "Docs/report.pdf", "x");
    testutil::write(d / "Docs/.bashrc", "x");
    testutil::write(d / "Docs/a.tar.gz", "x");
    const std::string docs = d / "Docs";

    EXPECT_EQ(suggest_output({}, Format::Zip), "");
    // A single file loses its extension ("report.pdf" becomes "report.zip"), while a folder keeps
    // its whole name and a dotfile stays whole.
    EXPECT_EQ(suggest_output({docs + "/report.pdf"}, Format::Zip), docs + "/report.zip");
    EXPECT_EQ(suggest_output({docs + "/photos.2024"}, Format::Zip), docs + "/photos.2024.zip");
    EXPECT_EQ(suggest_output({docs + "/.bashrc"}, Format::SevenZ), docs + "/.bashrc.7z");
    // Only the last suffix ".gz" is replaced, which gives "a.tar.zip".
    EXPECT_EQ(suggest_output({docs + "/a.tar.gz"}, Format::Zip), docs + "/a.tar.zip");
    // Several inputs are named after their shared parent folder, and with no parent the fallback
    // name "Archiv" is used.
    EXPECT_EQ(suggest_output({docs + "/a.txt", docs + "/b.txt"}, Format::TarXz), docs + "/Docs.tar.xz");
    EXPECT_EQ(suggest_output({"a.txt", "b.txt"}, Format::Tar), "Archiv.tar");
    // An out-of-range format falls back to the .zip extension.
    EXPECT_EQ(suggest_output({docs + "/report.pdf"}, static_cast<Format>(42)), docs + "/report.zip");
    // The folder itself as input, with a trailing slash.
    EXPECT_EQ(suggest_output({docs + "/"}, Format::Zip), d / "Docs.zip");
    // A split volume of an earlier archive occupies the name.
    testutil::write(docs + "/report.zip.001", "x");
    EXPECT_EQ(suggest_output({docs + "/report.pdf"}, Format::Zip), docs + "/report (2).zip");
}

TEST(Names, SuggestUnpackDir) {
    TempDir d;
    testutil::write(d / "x.tar.gz.001", "x");
    testutil::write(d / "x.rar", "x");
    // The volume suffix and the full archive extension are both removed. A name that is only
    // ".zip" falls back to "Archiv". For "x.rar" the name is kept whole, and because that file
    // exists the result becomes "x.rar (2)".
    EXPECT_EQ(suggest_unpack_dir(d / "x.tar.gz.001"), d / "x");
    EXPECT_EQ(suggest_unpack_dir(d / ".zip"), d / "Archiv");
    EXPECT_EQ(suggest_unpack_dir(d / "x.rar"), d / "x.rar (2)");
    EXPECT_EQ(suggest_unpack_dir(d / "Backup.TAR.ZST"), d / "Backup");
    std::filesystem::create_directories(d / "Backup.part");
    // A directory "Backup.part" makes "Backup" taken.
    EXPECT_EQ(suggest_unpack_dir(d / "Backup.TAR.ZST"), d / "Backup (2)");
    // A .001 without its set's first volume is just a name.
    EXPECT_EQ(suggest_unpack_dir(d / "y.zip.002"), d / "y.zip.002");
}

TEST(Names, StripPartNeedsTheFirstVolume) {
    TempDir d;
    testutil::write(d / "s.zip.001", "x");
    testutil::write(d / "s.zip.002", "x");
    // ".002" is removed only because s.zip.001 exists. The t set has no first volume, and a name
    // without a volume suffix comes back unchanged.
    EXPECT_EQ(strip_part(d / "s.zip.002"), d / "s.zip");
    EXPECT_EQ(strip_part(d / "t.zip.002"), d / "t.zip.002");
    EXPECT_EQ(strip_part(d / "s.zip"), d / "s.zip");
}
