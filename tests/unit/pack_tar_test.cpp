/*
 * Checks end to end that packer::pack writes every tar flavour so that libarchive reads back the
 * same tree, and that the filled Result and Progress agree with the archive on disk. snapshot
 * turns a source folder, and read_back turns an archive, into the same map from path to
 * description. differences compares the two maps and names only the paths that disagree, so an
 * empty string means a match. Further tests cover split volumes, an archive written inside the
 * folder being packed, colliding input names, bzip2 strength clamping, special files, and inputs
 * that vanish or shrink while write_tar runs.
 */
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "packer/hash.h"
#include "packer/pack.h"
#include "packer/tar/tar_write.h"
#include "packer/read/reader.h"
#include "test_util.h"
#include "packer/io/sink.h"

namespace fs = std::filesystem;
using packer::Format;
using testutil::exists;
using testutil::TempDir;

namespace {

using Tree = std::map<std::string, std::string>;

// The six tar formats; the first test's closing check of six files in the output folder depends on
// this list's length.
const Format kTarFormats[] = {Format::Tar,    Format::TarGz,  Format::TarXz,
                              Format::TarZst, Format::TarBz2, Format::TarLz4};

// Path below `root`'s parent -> "<dir>", "<link:target>" or the content.
Tree snapshot(const std::string& root) {
    // The packed folder itself becomes the top key, so a source ".../Quelle" yields "Quelle" ->
    // "<dir>" plus "Quelle/<rel>" for each path, which is how the archive names its entries.
    const std::string top = fs::path(root).filename().string();
    Tree out{{top, "<dir>"}};
    for (const auto& [rel, what] : testutil::snapshot(root)) out[top + "/" + rel] = what;
    return out;
}

// The archive as the library reads it back (a split set through its first part).
Tree read_back(const std::string& archive_path, int* entries = nullptr) {
    Tree out;
    packer::read::Opened opened = packer::read::open_reader(archive_path, "");
    // An archive that cannot be opened gives an empty tree, which differences then reports as
    // every expected path missing.
    if (!opened.reader) return out;
    archive* a = opened.reader->get();
    archive_entry* e = nullptr;
    int count = 0;
    int rc;
    while ((rc = archive_read_next_header(a, &e)) == ARCHIVE_OK) {
        ++count;
        // A null name becomes "?". Trailing slashes are stripped so that a directory stored as
        // "a/" matches the snapshot key "a".
        std::string name = archive_entry_pathname_utf8(e) ? archive_entry_pathname_utf8(e) : "?";
        while (!name.empty() && name.back() == '/') name.pop_back();
        if (archive_entry_filetype(e) == AE_IFDIR) {
            out[name] = "<dir>";
        } else if (archive_entry_filetype(e) == AE_IFLNK) {
            out[name] = std::string("<link:") + archive_entry_symlink(e) + ">";
        } else {
            std::string data;
            char buf[65536];
            la_ssize_t n;
            while ((n = archive_read_data(a, buf, sizeof buf)) > 0) data.append(buf, static_cast<std::size_t>(n));
            // A failed read replaces the partial content with a marker, so a damaged entry shows
            // up as a difference rather than as short data.
            if (n < 0) data = "<read error>";
            out[name] = data;
        }
    }
    // Any stop other than a clean end of archive is recorded under an "<error>" key, which
    // differences lists as an extra path.
    if (rc != ARCHIVE_EOF) out["<error>"] = packer::err_text(a);
    // The count includes directory and link entries, not just files.
    if (entries) *entries = count;
    return out;
}

// Empty folder, hidden file, link, non-ASCII names, an empty file, and files
// crossing the 1 MiB read and gzip chunk borders.
std::string make_tree(const std::string& root) {
    const std::string src = root + "/Quelle";
    testutil::awkward_files(src);
    fs::create_directories(src + "/a/b");
    // 2 MiB + 999 bytes crosses two 1 MiB borders and ends mid-chunk. Every 13th byte comes from
    // the index product, which breaks the a/b/c repeat.
    std::string big(2 * 1024 * 1024 + 999, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = i % 13 == 0 ? static_cast<char>((i * 7919) >> 5) : static_cast<char>('a' + i % 3);
    testutil::write(src + "/a/b/gross.bin", big);
    // Exactly 1 MiB, sitting on the chunk border itself.
    testutil::write(src + "/a/zwei.bin", big.substr(0, 1024 * 1024));
    // A relative link to the folder "a", which must come back as a link entry and not as a copy of
    // the folder.
    fs::create_symlink("a", src + "/ordnerverweis");
    return src;
}

std::uint64_t regular_bytes(const std::string& root) {
    std::uint64_t sum = 0;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && !e.is_symlink()) sum += e.file_size();
    return sum;
}

// Paths whose description differs, for short failure messages.
std::string differences(const Tree& got, const Tree& want) {
    std::string out;
    for (const auto& [path, what] : want) {
        const auto it = got.find(path);
        if (it == got.end())
            out += " missing:" + path;
        else if (it->second != what)
            out += " differs:" + path + (it->second.size() < 40 ? "=" + it->second : "");
    }
    for (const auto& [path, what] : got)
        if (!want.count(path)) out += " extra:" + path + (what.size() < 40 ? "=" + what : "");
    return out;
}

std::vector<std::string> dir_listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Sorted so listings compare in a stable order.
    std::sort(names.begin(), names.end());
    return names;
}

// threads defaults to 0, which is left for the packer to choose.
packer::PackOptions options_for(Format f, int threads = 0) {
    packer::PackOptions o;
    o.format = f;
    o.threads = threads;
    return o;
}

TEST(PackTar, EveryFormatGivesBackTheSameTree) {
    TempDir d;
    const std::string src = make_tree(d.path());
    const Tree expected = snapshot(src);
    fs::create_directories(d / "out");
    for (Format f : kTarFormats) {
        const std::string out = d / "out/t" + packer::extension(f);
        packer::Progress progress;
        // Three threads are requested, which the threads checks below compare against.
        const packer::Result r = packer::pack({src}, out, options_for(f, 3), &progress);
        SCOPED_TRACE(packer::label(f));
        ASSERT_TRUE(r.ok) << r.error << " " << r.detail;
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.path, out);
        // An unsplit archive is its own single part, and its ".part" temporary must be gone.
        EXPECT_EQ(r.parts, std::vector<std::string>{out});
        EXPECT_FALSE(exists(out + ".part"));
        int entries = 0;
        EXPECT_EQ(differences(read_back(out, &entries), expected), "");
        EXPECT_EQ(r.entries, entries);
        // The snapshot's size includes the top folder, each subfolder and the link, matching the
        // entry count.
        EXPECT_EQ(r.entries, static_cast<int>(expected.size()));
        EXPECT_EQ(r.bytes_in, regular_bytes(src));
        EXPECT_EQ(r.bytes_out, fs::file_size(out));
        // The compressed stream checks its content itself: xz stream flags
        // name CRC64, zstd and LZ4 frame descriptors set the content
        // checksum bit (gzip and bzip2 always carry a CRC).
        const std::string head = testutil::read(out).substr(0, 8);
        ASSERT_EQ(head.size(), 8u);
        if (f == Format::TarXz) {
            EXPECT_EQ(head[7], 0x04) << "xz without CRC64";
        }
        if (f == Format::TarZst || f == Format::TarLz4) {
            EXPECT_TRUE(head[4] & 0x04) << "no content checksum";
        }
        // xz and zstd may run fewer threads than requested (anywhere from 1 to 3). The other
        // formats report exactly the 3 asked for.
        if (f == Format::TarXz || f == Format::TarZst) {
            EXPECT_GE(r.threads, 1);
            EXPECT_LE(r.threads, 3);
        } else {
            EXPECT_EQ(r.threads, 3);
        }
        std::string md5, sha;
        ASSERT_TRUE(packer::hash_files({out}, &md5, &sha, nullptr));
        EXPECT_EQ(r.md5, md5);
        EXPECT_EQ(r.sha256, sha);
        // When packing finishes, both total and done equal bytes_in, and the current-name text is
        // cleared.
        EXPECT_EQ(progress.total.load(), r.bytes_in);
        EXPECT_EQ(progress.done.load(), r.bytes_in);
        EXPECT_EQ(progress.files.load(), r.files);
        EXPECT_EQ(progress.name.get(), "");
    }
    // Only the six archives: nothing temporary left over.
    EXPECT_EQ(dir_listing(d / "out").size(), 6u);
}

TEST(PackTar, SplitVolumesJoinToTheArchive) {
    TempDir d;
    const std::string src = make_tree(d.path());
    struct Case {
        Format format;
        std::uint64_t split;
    };
    // Volumes of 300000 and 65536 bytes are far smaller than the roughly 3 MiB tree, so each case
    // must produce at least two parts.
    for (const Case c : {Case{Format::Tar, 300000}, Case{Format::TarGz, 65536}}) {
        SCOPED_TRACE(packer::label(c.format));
        packer::PackOptions o = options_for(c.format);
        o.split_bytes = c.split;
        const std::string out = d / "geteilt" + packer::extension(c.format);
        const packer::Result r = packer::pack({src}, out, o, nullptr);
        ASSERT_TRUE(r.ok) << r.detail;
        ASSERT_GE(r.parts.size(), 2u);
        std::string joined;
        for (std::size_t i = 0; i < r.parts.size(); ++i) {
            // Parts are numbered from 1 through part_name.
            EXPECT_EQ(r.parts[i], part_name(out, static_cast<int>(i + 1)));
            EXPECT_FALSE(exists(r.parts[i] + ".part"));
            const std::string bytes = testutil::read(r.parts[i]);
            if (i + 1 < r.parts.size()) {
                // Every part except the last is exactly split_bytes long.
                EXPECT_EQ(bytes.size(), c.split);
            }
            joined += bytes;
        }
        // The result points at the first volume; the plain output name itself is never written.
        EXPECT_EQ(r.path, r.parts.front());
        EXPECT_EQ(r.bytes_out, joined.size());
        EXPECT_FALSE(exists(out));
        const std::string whole = d / "joined";
        testutil::write(whole, joined);
        std::string md5, sha;
        // The checksums cover the joined stream, not any single volume.
        ASSERT_TRUE(packer::hash_files({whole}, &md5, &sha, nullptr));
        EXPECT_EQ(r.md5, md5);
        EXPECT_EQ(r.sha256, sha);
        EXPECT_EQ(differences(read_back(r.parts[1]), snapshot(src)), "");  // any member opens the set
    }

    packer::PackOptions o = options_for(Format::Tar);
    // With checksums off, md5 and sha256 stay empty.
    o.checksums = false;
    const packer::Result quiet = packer::pack({src}, d / "ohne.tar", o, nullptr);
    ASSERT_TRUE(quiet.ok);
    EXPECT_TRUE(quiet.md5.empty());
    EXPECT_TRUE(quiet.sha256.empty());
}

// The archive lands inside the folder being packed, where an older archive,
// a stale temporary file and old volumes already lie.
TEST(PackTar, NeverPacksItself) {
    TempDir d;
    const std::string src = make_tree(d.path());
    const Tree before = snapshot(src);
    const std::string out = src + "/Quelle.tar.zst";
    // The stale archive sits inside src after "before" was taken, so a match proves that neither
    // the stale file nor the new output was packed.
    testutil::write(out, "alt");
    testutil::write(out + ".part", "halb");  // someone else's: neither packed nor touched
    packer::Result r = packer::pack({src}, out, options_for(Format::TarZst), nullptr);
    ASSERT_TRUE(r.ok) << r.detail;
    EXPECT_EQ(differences(read_back(out), before), "");
    EXPECT_EQ(testutil::read(out + ".part"), "halb");
    EXPECT_FALSE(exists(out + ".1.part"));

    // Split: old volumes and the same file spelled differently.
    fs::remove(out);
    // Volumes 1 to 5 already exist inside src. The output path below reaches the same folder
    // through ".." and ".".
    for (int n = 1; n <= 5; ++n) testutil::write(part_name(out, n), "alt");
    packer::PackOptions o = options_for(Format::Tar);
    o.split_bytes = 65536;
    const std::string spelled = src + "/../Quelle/./Quelle.tar.zst";
    // A trailing slash on the input must still pack the folder under its own name.
    r = packer::pack({src + "/"}, spelled, o, nullptr);
    ASSERT_TRUE(r.ok) << r.detail;
    EXPECT_EQ(differences(read_back(r.parts.front()), before), "");
}

TEST(PackTar, InputsTrailingSlashesAndCollidingNames) {
    TempDir d;
    fs::create_directories(d / "eins/x");
    fs::create_directories(d / "zwei/x");
    testutil::write(d / "eins/x/a.txt", "1");
    testutil::write(d / "zwei/x/b.txt", "2");
    const std::string out = d / "beide.tar";
    packer::Result r =
        packer::pack({d / "eins/x///", d / "zwei/x"}, out, options_for(Format::Tar), nullptr);
    ASSERT_TRUE(r.ok) << r.detail;
    EXPECT_EQ(r.entries, 4);  // both folders named x, each with its file
    int entries = 0;
    const Tree t = read_back(out, &entries);
    EXPECT_EQ(entries, 4);
    // Both files sit under one "x" in the tree map, while the archive holds two "x" directory
    // entries (four entries in all).
    EXPECT_EQ(t.at("x/a.txt"), "1");
    EXPECT_EQ(t.at("x/b.txt"), "2");
}

TEST(PackTar, StrengthIsClamped) {
    TempDir d;
    testutil::write(d / "f.txt", std::string(5000, 'q'));
    struct Case {
        int strength;
        char block;
    };
    // Each strength is paired with the block-size digit expected after "BZh". The values -1 and 7
    // lie outside the range and must be clamped rather than fail.
    for (const Case c : {Case{7, '9'}, Case{2, '9'}, Case{-1, '1'}, Case{0, '1'}, Case{1, '6'}}) {
        packer::PackOptions o = options_for(Format::TarBz2);
        o.strength = c.strength;
        // Adding 5 keeps the file name free of a minus sign: -1 gives "s4.tar.bz2".
        const std::string out = d / ("s" + std::to_string(c.strength + 5) + ".tar.bz2");
        ASSERT_TRUE(packer::pack({d / "f.txt"}, out, o, nullptr).ok);
        EXPECT_EQ(testutil::read(out).substr(0, 4), std::string("BZh") + c.block) << c.strength;
    }
}

// A pipe is stored as such; a socket cannot go into a tar and is left out
// while the rest is packed.
TEST(PackTar, SpecialFilesDoNotSpoilThePack) {
    TempDir d;
    fs::create_directories(d / "mit");
    testutil::write(d / "mit/a.txt", "a");
    ASSERT_EQ(::mkfifo((d / "mit/rohr").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock_path = d / "mit/steckdose";
    // sun_path is a fixed array, and a longer path would be cut off and bind elsewhere.
    ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock_path.c_str());
    // bind creates the socket file inside the folder being packed.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string out = d / "mit.tar.gz";
    const packer::Result r = packer::pack({d / "mit"}, out, options_for(Format::TarGz), nullptr);
    ::close(sock);
    ASSERT_TRUE(r.ok) << r.detail;
    // The folder, a.txt and the pipe; the socket is not counted.
    EXPECT_EQ(r.entries, 3);
    const Tree t = read_back(out);
    EXPECT_EQ(t.at("mit/a.txt"), "a");
    EXPECT_EQ(t.count("mit/rohr"), 1u);
    EXPECT_EQ(t.count("mit/steckdose"), 0u);
}

// A collected file that is gone when its turn comes (err.read), or that cannot
// be read to the size its header announced (err.write), fails the tar and
// names the file: the library would otherwise fill the entry with zeros.
TEST(PackTar, InputThatCannotBeReadFailsTheArchive) {
    TempDir d;
    testutil::write(d / "da.txt", "da");
    std::vector<packer::io::Item> found;
    packer::Progress progress;
    // collect builds a real Item for da.txt, which serves as the good first entry and as the
    // template for the vanished one.
    ASSERT_TRUE(packer::io::collect(d / "da.txt", "da.txt", found, packer::io::Exclusions{},
                                         progress, nullptr));
    ASSERT_EQ(found.size(), 1u);
    // The copy keeps da.txt's size but points at a file that does not exist.
    packer::io::Item gone = found[0];
    gone.src = d / "weg.txt";
    gone.name = "Ordner/weg.txt";

    struct Case {
        const char* what;
        packer::io::Item item;
        const char* error;
        std::string detail;
    } const cases[] = {
        {"gone", gone, "err.read", "Ordner/weg.txt: " + std::string(std::strerror(ENOENT))},
        // A kernel attribute file announces 4096 bytes and holds a few: to
        // the packer it is a file that shrank after its header was written.
        {"shrunk", {"/sys/kernel/uevent_seqnum", "seqnum", 4096, true}, "err.write",
         "seqnum: Datei waehrend des Packens geschrumpft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Skipped only when the sysfs file is absent.
        if (!exists(c.item.src) && c.item.src.rfind("/sys/", 0) == 0) continue;  // no sysfs here
        std::string error;
        auto sink = Sink::open(d / "out.tar", 0, &error);
        ASSERT_TRUE(sink) << error;
        packer::Result r;
        packer::Progress p;
        // The good item goes first, so the failure happens after an entry has already been
        // written.
        const std::vector<packer::io::Item> items = {found[0], c.item};
        EXPECT_FALSE(packer::tar::write_tar(items, *sink, Format::Tar, 0, 1, p, r));
        // The partial archive is thrown away before the next case reopens the same path.
        sink->discard();
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.detail, c.detail);
    }
}

}  // namespace
