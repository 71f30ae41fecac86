// The ZIP writer's output read back with an independent parser: layout of
// every kind of entry, AES fields, ZIP64 records, and the failure paths.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include <openssl/evp.h>

#include "packer/zip/winzip_aes.h"
#include "zipw_fixture.h"

using namespace zipwtest;
using testutil::TempDir;

namespace {

// Keeps the temp folder, the built tree and its collected items together for one test.
struct Built {
    TempDir dir;
    std::string top;
    std::vector<zipw::Item> items;
    std::string zip;  // path
};

// Always writes out.zip in the temp folder with three workers, so a second call replaces the first
// archive; every item, folders included, must come back as one entry.
std::string zip_of(Built& b, int level, const std::string& password, packer::Progress* progress = nullptr) {
    const packer::Result r = write_zip(b.items, b.dir / "out.zip", level, password, 3, nullptr, progress);
    EXPECT_TRUE(r.ok) << r.error << " " << r.detail;
    EXPECT_EQ(r.entries, static_cast<int>(b.items.size()));
    return testutil::read(b.dir / "out.zip");
}

void build(Built& b) {
    b.top = make_tree(b.dir.path());
    b.items = items_of(b.top);
}

}  // namespace

// Every entry of a plain archive: names, modes, methods, CRCs, sizes in both
// headers, timestamps, and the data itself.
TEST(ZipWriter, PlainEntriesDescribeTheSourceExactly) {
    Built b;
    build(b);
    packer::Progress progress;
    const std::string zip = zip_of(b, 6, "", &progress);
    const Archive a = parse(zip);
    ASSERT_EQ(a.entries.size(), b.items.size());
    EXPECT_FALSE(a.zip64_end);
    // Files and links count, folders do not.
    int files = 0;
    // Folders are items but not files, so the expected count is the items minus the folders.
    for (const auto& i : b.items) files += i.kind == 1 ? 0 : 1;
    EXPECT_EQ(progress.files.load(), files);
    std::uint64_t total = 0;
    // done must equal the sum of the collected sizes, which matches the data read because the tree
    // does not change during the test.
    for (const auto& i : b.items) total += i.size;
    EXPECT_EQ(progress.done.load(), total);

    for (std::size_t n = 0; n < b.items.size(); ++n) {
        const zipw::Item& item = b.items[n];
        const Central& c = a.entries[n];
        SCOPED_TRACE(item.name);
        // Every entry carries the same version-made-by and needed-version values, plus the UTF-8
        // name flag 0x0800 that the non-ASCII names rely on.
        EXPECT_EQ(c.made_by, 0x033F);
        EXPECT_EQ(c.needed, 20);
        EXPECT_EQ(c.flags, 0x0800);
        // The upper 16 bits of the external attributes hold the full st_mode, file type bits
        // included.
        EXPECT_EQ(c.attributes >> 16, item.mode);
        ASSERT_EQ(c.extras.count(0x5455), 1u);
        // The extended timestamp extra is a flag byte of 1 followed by four time bytes; copying
        // the first four bytes of item.mtime gives its low four bytes in little-endian order only
        // on a little-endian host.
        EXPECT_EQ(c.extras.at(0x5455), std::string("\x01", 1) + std::string(reinterpret_cast<const char*>(&item.mtime), 4));

        const Local l = local_at(zip, c.offset);
        EXPECT_EQ(l.name, c.name);
        EXPECT_EQ(l.method, c.method);
        EXPECT_EQ(l.crc, c.crc);
        EXPECT_EQ(l.csize32, c.csize32);
        EXPECT_EQ(l.usize32, c.usize32);
        // Without ZIP64 the local and central headers carry identical extra fields.
        EXPECT_EQ(l.extras, c.extras);

        std::string expected;
        // Folders get a trailing slash, the MS-DOS directory attribute 0x10, the stored method and
        // no data.
        if (item.kind == 1) {
            EXPECT_EQ(c.name, item.name + "/");
            EXPECT_EQ(c.attributes & 0x10, 0x10u);
            EXPECT_EQ(c.method, 0);
            EXPECT_EQ(c.csize, 0u);
            continue;
        }
        EXPECT_EQ(c.name, item.name);
        EXPECT_EQ(c.attributes & 0x10, 0u);
        if (item.kind == 2) {
            expected = fs::read_symlink(item.src).string();
            EXPECT_EQ(c.method, 0);
        } else {
            expected = testutil::read(item.src);
            // Empty files are stored and every other file is deflated, whatever its content.
            EXPECT_EQ(c.method, expected.empty() ? 0 : 8);
        }
        EXPECT_EQ(c.usize, expected.size());
        // zlib's crc32 of the expected bytes; an empty input gives 0.
        EXPECT_EQ(c.crc, crc32(0, reinterpret_cast<const Bytef*>(expected.data()), static_cast<uInt>(expected.size())));
        EXPECT_TRUE(content(zip, c) == expected) << "content differs";
    }

    // Before 1980 the DOS fields fall back to 1980-01-01 00:00; the extended
    // timestamp keeps the real time.
    const Central* old = nullptr;
    for (const auto& c : a.entries)
        if (c.name == "Quelle/alt.txt") old = &c;
    ASSERT_TRUE(old);
    // 33 is day 1 | month 1 << 5 | (1980 - 1980) << 9, that is 1980-01-01, and time 0 is midnight.
    EXPECT_EQ(old->date, 33);
    EXPECT_EQ(old->time, 0);
    // The four time bytes follow the flag byte, at offset 1.
    EXPECT_EQ(le(old->extras.at(0x5455), 1, 4), static_cast<std::uint64_t>(kOldTime));
}

TEST(ZipWriter, DosTimeFollowsLocalTimeAndClampsToTheFieldRange) {
    struct Case {
        int year, month, day, hour, minute, second;
        std::uint16_t time, date;
    };
    // Time is seconds / 2 | minute << 5 | hour << 11 and date is day | month << 5 | (year - 1980)
    // << 9: in the first case 59 seconds become 29 and 2024 becomes 44; 1979 clamps up to
    // 1980-01-01 00:00, 2107-12-31 23:59:58 is the largest value the 7-bit year field holds, and
    // 2150 clamps down to it.
    const Case cases[] = {
        {2024, 2, 29, 13, 45, 59, static_cast<std::uint16_t>(29 | 45 << 5 | 13 << 11),
         static_cast<std::uint16_t>(29 | 2 << 5 | 44 << 9)},
        {1980, 1, 1, 0, 0, 0, 0, 33},
        {1979, 12, 31, 23, 59, 59, 0, 33},
        {2107, 12, 31, 23, 59, 58, static_cast<std::uint16_t>(29 | 59 << 5 | 23 << 11),
         static_cast<std::uint16_t>(31 | 12 << 5 | 127 << 9)},
        {2150, 6, 1, 0, 0, 0, static_cast<std::uint16_t>(29 | 59 << 5 | 23 << 11),
         static_cast<std::uint16_t>(31 | 12 << 5 | 127 << 9)},
    };
    for (const Case& c : cases) {
        std::tm tm{};
        tm.tm_year = c.year - 1900;
        tm.tm_mon = c.month - 1;
        tm.tm_mday = c.day;
        tm.tm_hour = c.hour;
        tm.tm_min = c.minute;
        tm.tm_sec = c.second;
        // tm_isdst -1 lets mktime decide whether daylight saving applies, so the time_t matches
        // the local wall-clock time given, and the DOS fields come back as that local time.
        tm.tm_isdst = -1;
        // Both start at 1 so that outputs left unset cannot match the expected zeros.
        std::uint16_t time = 1, date = 1;
        packer::zip::dos_time_date(std::mktime(&tm), time, date);
        EXPECT_EQ(time, c.time) << c.year;
        EXPECT_EQ(date, c.date) << c.year;
    }
}

TEST(ZipWriter, LevelZeroStoresEverything) {
    Built b;
    build(b);
    const std::string zip = zip_of(b, 0, "");
    const Archive a = parse(zip);
    ASSERT_EQ(a.entries.size(), b.items.size());
    for (std::size_t n = 0; n < b.items.size(); ++n) {
        EXPECT_EQ(a.entries[n].method, 0);
        // Only regular files are compared here; folders have no data and links are checked in the
        // plain test.
        if (b.items[n].kind == 0) {
            EXPECT_TRUE(content(zip, a.entries[n]) == testutil::read(b.items[n].src));
        }
    }
}

// Pieces are deflated separately but primed with the 32 KiB before them, so
// a file made of one repeated incompressible 20 KiB block compresses almost
// as well as in one serial deflate stream; unprimed pieces would each pay
// for the whole block again.
TEST(ZipWriter, PiecesReuseThePreviousWindow) {
    TempDir d;
    // A fixed seed keeps the random block, and with it the archive size, the same on every run.
    std::mt19937 rng(9);
    std::string block(20 * 1024, '\0');
    for (char& c : block) c = static_cast<char>(rng());
    std::string data;
    while (data.size() < 4 * 1024 * 1024 + 5) data += block;
    // 4 MiB + 5 is 204 full blocks and a partial one of 16389 bytes.
    data.resize(4 * 1024 * 1024 + 5);
    testutil::write(d / "wiederholt.bin", data);
    const auto items = items_of(d / "wiederholt.bin");
    ASSERT_TRUE(write_zip(items, d / "w.zip", 6, "", 4).ok);
    const std::string zip = testutil::read(d / "w.zip");
    const Archive a = parse(zip);
    ASSERT_EQ(a.entries.size(), 1u);
    EXPECT_TRUE(content(zip, a.entries[0]) == data);

    z_stream z{};
    // The reference is one raw deflate stream at level 6 with memLevel 9 and the default strategy.
    ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound sizes the buffer so that a single Z_FINISH call completes the stream.
    std::string serial(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(serial.data());
    z.avail_out = static_cast<uInt>(serial.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    const std::uint64_t serial_size = z.total_out;
    deflateEnd(&z);
    // The allowed overhead is half a block, 10 KiB, while one unprimed piece would cost about a
    // whole 20 KiB block.
    EXPECT_LT(a.entries[0].csize, serial_size + block.size() / 2);
}

TEST(ZipWriter, PasswordEncryptsFilesOnly) {
    Built b;
    build(b);
    const std::string zip = zip_of(b, 6, "Moehre123!");
    // The plaintext of the umlaut file must not appear anywhere in the encrypted archive.
    EXPECT_EQ(zip.find("Packstube"), std::string::npos);
    const Archive a = parse(zip);
    ASSERT_EQ(a.entries.size(), b.items.size());
    for (std::size_t n = 0; n < b.items.size(); ++n) {
        const zipw::Item& item = b.items[n];
        const Central& c = a.entries[n];
        SCOPED_TRACE(item.name);
        const Local l = local_at(zip, c.offset);
        // Folders and links get no encryption: they are stored, carry only the UTF-8 flag, and
        // have no AES extra.
        if (item.kind != 0) {
            EXPECT_EQ(c.method, 0);
            EXPECT_EQ(c.flags, 0x0800);
            EXPECT_EQ(c.extras.count(0x9901), 0u);
            if (item.kind == 2) {
                EXPECT_EQ(content(zip, c), fs::read_symlink(item.src).string());
            }
            continue;
        }
        const std::uint64_t size = testutil::read(item.src).size();
        const std::uint16_t real = size > 0 ? 8 : 0;
        // The expected AES extra: vendor version 2 as two little-endian bytes, the two letters
        // "AE", the strength byte, then the real method as two bytes, 8 for a non-empty file and 0
        // for an empty one.
        const std::string aes = std::string("\x02\x00" "AE\x03", 5) + static_cast<char>(real) + '\0';
        // One loop checks the same fields in the central and the local header; method 99, needed
        // version 51, flags 0x0801 and a CRC of 0 hold for every encrypted file, empty or not.
        for (const auto& [method, needed, flags, crc, extras] :
             {std::tuple{c.method, c.needed, c.flags, c.crc, c.extras},
              std::tuple{l.method, l.needed, l.flags, l.crc, l.extras}}) {
            EXPECT_EQ(method, 99);
            EXPECT_EQ(needed, 51);
            EXPECT_EQ(flags, 0x0801);
            EXPECT_EQ(crc, 0u);
            ASSERT_EQ(extras.count(0x9901), 1u);
            EXPECT_EQ(extras.at(0x9901), aes);
        }
        EXPECT_EQ(c.usize, size);
        // For an empty file the 28 bytes are the 16-byte salt, the 2-byte verifier and the 10-byte
        // code, with no encrypted data between them.
        if (size == 0) {
            EXPECT_EQ(c.csize, 28u);  // salt, verifier, code
        } else {
            EXPECT_GT(c.csize, 28u);
        }
    }

    // A fresh salt per entry: the same input never encrypts the same way.
    const std::string again = zip_of(b, 6, "Moehre123!");
    const Archive a2 = parse(again);
    ASSERT_EQ(a2.entries.size(), a.entries.size());
    // Index 1 is Quelle/Umlaute äöü ß.txt, since 'U' sorts before every lowercase name; the
    // assertion on method 99 makes sure it is an encrypted file.
    const Central& c1 = a.entries[1];
    const Central& c2 = a2.entries[1];
    ASSERT_EQ(c1.method, 99);
    // The first 16 data bytes are the salt, so two runs over identical input must differ there.
    EXPECT_NE(zip.substr(local_at(zip, c1.offset).data, 16), again.substr(local_at(again, c2.offset).data, 16));
}

// The key derivation against a published vector and against OpenSSL's own
// PBKDF2, across the HMAC key-length boundary and output lengths that end
// inside a block.
TEST(ZipWriter, KeyDerivationMatchesPbkdf2) {
    // 66 bytes cover three full 20-byte SHA-1 blocks and six more, so the lengths 2, 20 and 66 end
    // inside the first block, on its boundary, and inside the fourth.
    unsigned char out[66];
    const std::string salt = "salt";
    ASSERT_TRUE(packer::zip::pbkdf2_sha1("password", reinterpret_cast<const unsigned char*>(salt.data()),
                                          salt.size(), 2, out, 20));
    const unsigned char rfc6070[20] = {0xea, 0x6c, 0x01, 0x4d, 0xc7, 0x2d, 0x6f, 0x8c, 0xcd, 0x1e,
                                       0xd9, 0x2a, 0xce, 0x1d, 0x41, 0xf0, 0xd8, 0xde, 0x89, 0x57};
    EXPECT_EQ(std::memcmp(out, rfc6070, 20), 0);

    const unsigned char salt16[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // 64 and 65 characters lie on either side of HMAC's 64-byte key block, past which the key is
    // hashed first; "Möhre 123!" adds multibyte UTF-8.
    for (const std::string& password : {std::string("x"), std::string("Möhre 123!"), std::string(64, 'k'),
                                        std::string(65, 'k'), std::string(200, 'z')}) {
        for (const std::size_t length : {std::size_t{2}, std::size_t{20}, std::size_t{66}}) {
            SCOPED_TRACE(password.size());
            unsigned char want[66];
            // OpenSSL's result is the reference for each password and length, with 1000 iterations
            // over the 16-byte salt.
            ASSERT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt16, 16, 1000,
                                        EVP_sha1(), static_cast<int>(length), want),
                      1);
            // Clearing out keeps bytes from the previous round from matching where the call wrote
            // too little.
            std::memset(out, 0, sizeof out);
            ASSERT_TRUE(packer::zip::pbkdf2_sha1(password, salt16, 16, 1000, out, length));
            EXPECT_EQ(std::memcmp(out, want, length), 0);
        }
    }
}

// Lowered limits reach every ZIP64 record without writing gigabytes.
TEST(ZipWriter, Zip64RecordsWhereTheFieldsRunOut) {
    Built b;
    build(b);
    packer::zip::Limits limits;
    // The same limits as the interop test: files above 3000 bytes get ZIP64 local sizes, offsets
    // and sizes above 200000 count as too large for 32 bits, and 5 entries are already too many.
    limits.zip64_entry = 3000;
    limits.field_max = 200000;
    limits.count_max = 5;
    ASSERT_TRUE(write_zip(b.items, b.dir / "z.zip", 6, "", 3, &limits).ok);
    const std::string zip = testutil::read(b.dir / "z.zip");
    const Archive a = parse(zip);
    ASSERT_EQ(a.entries.size(), b.items.size());
    EXPECT_TRUE(a.zip64_end);
    // The entry count and the directory start are saturated in the classic end record; the true
    // values are in the ZIP64 record.
    EXPECT_EQ(a.count16, 0xFFFFu);
    EXPECT_EQ(a.cd_start32, 0xFFFFFFFFu);
    EXPECT_EQ(a.count, b.items.size());

    int big_sizes = 0, far_offsets = 0;
    for (std::size_t n = 0; n < b.items.size(); ++n) {
        const Central& c = a.entries[n];
        SCOPED_TRACE(c.name);
        // The central header needs the ZIP64 extra exactly when any of its three values passes
        // field_max.
        const bool needed = c.usize > limits.field_max || c.csize > limits.field_max || c.offset > limits.field_max;
        EXPECT_EQ(c.extras.count(1), needed ? 1u : 0u);
        if (needed) {
            // When the extra is needed, all three values go into it, 24 bytes, and all three
            // 32-bit fields are saturated, even those that would fit.
            EXPECT_EQ(c.extras.at(1).size(), 24u);
            EXPECT_EQ(c.csize32, 0xFFFFFFFFu);
            EXPECT_EQ(c.usize32, 0xFFFFFFFFu);
            EXPECT_EQ(c.offset32, 0xFFFFFFFFu);
            EXPECT_EQ(c.needed, 45);
            ++far_offsets;
        }
        const Local l = local_at(zip, c.offset);
        // The local header's choice rests on the collected size against zip64_entry, made before
        // any data is written; its extra then holds the uncompressed size followed by the
        // compressed size.
        if (b.items[n].size > limits.zip64_entry) {
            ++big_sizes;
            EXPECT_EQ(l.needed, 45);
            EXPECT_EQ(l.csize32, 0xFFFFFFFFu);
            EXPECT_EQ(l.usize32, 0xFFFFFFFFu);
            ASSERT_EQ(l.extras.count(1), 1u);
            EXPECT_EQ(le(l.extras.at(1), 0, 8), c.usize);
            EXPECT_EQ(le(l.extras.at(1), 8, 8), c.csize);
        } else {
            EXPECT_EQ(l.extras.count(1), 0u);
        }
        if (b.items[n].kind == 0) {
            EXPECT_TRUE(content(zip, c) == testutil::read(b.items[n].src));
        }
    }
    // Only tief.txt (5000 bytes), genau2.bin and gross.bin exceed 3000 bytes, giving 3; every
    // viele file is at most 1543 bytes.
    EXPECT_GT(big_sizes, 2);
    // Once genau2.bin's 2 MiB are written, every later entry starts past 200000, which covers
    // gross.bin and the viele files.
    EXPECT_GT(far_offsets, 10);
}

// The real entry-count limit: 65,535 entries or more need the ZIP64 end
// records (folders keep this quick).
TEST(ZipWriter, SeventyThousandEntriesUseZip64EndRecords) {
    TempDir d;
    // Folders carry no data, so 70000 entries stay small; the names run from d0 to d69999 and all
    // share one existing source folder.
    std::vector<zipw::Item> items(70000);
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].src = d.path();
        items[i].name = std::to_string(i);
        items[i].name.insert(0, 1, 'd');
        items[i].kind = 1;
        items[i].mode = S_IFDIR | 0755;
        items[i].mtime = 1700000000;
    }
    const packer::Result r = write_zip(items, d / "viele.zip", 6, "", 2);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.entries, 70000);
    const Archive a = parse(testutil::read(d / "viele.zip"));
    // 70000 is above the 65535 that the 16-bit count holds, so the count is saturated and the
    // ZIP64 end records carry the real value.
    EXPECT_TRUE(a.zip64_end);
    EXPECT_EQ(a.count16, 0xFFFFu);
    ASSERT_EQ(a.entries.size(), 70000u);
    EXPECT_EQ(a.entries.back().name, "d69999/");
    EXPECT_NE(a.cd_start32, 0xFFFFFFFFu);  // small enough for the classic field
}

TEST(ZipWriter, FileGrowingPastItsLocalHeaderFails) {
    TempDir d;
    testutil::write(d / "waechst.bin", sample(6000, 3));
    auto items = items_of(d / "waechst.bin");
    // The file holds 6000 bytes while the item claims 10, below zip64_entry, so its local header
    // gets 32-bit sizes; stored at level 0, its 6000 bytes then exceed field_max 5000.
    items[0].size = 10;  // as it was when collected
    packer::zip::Limits limits;
    limits.zip64_entry = 3000;
    limits.field_max = 5000;
    const packer::Result r = write_zip(items, d / "g.zip", 0, "", 2, &limits);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.error, "err.write");
    // The detail names the entry, followed by the writer's own message.
    EXPECT_EQ(r.detail, "waechst.bin: Datei waehrend des Packens gewachsen");

    // Had it been large when collected, ZIP64 sizes would have held it.
    items[0].size = 4000;
    // 4000 exceeds zip64_entry, so the local header reserves 64-bit sizes and the same 6000 bytes
    // fit.
    EXPECT_TRUE(write_zip(items, d / "g.zip", 0, "", 2, &limits).ok);
}

// Deflate makes incompressible data slightly larger. A file just below the
// ZIP64 threshold must still fit, not fail as if it had grown.
TEST(ZipWriter, IncompressibleFileJustBelowTheThresholdStillFits) {
    TempDir d;
    std::mt19937 rng(5);
    // 99990 random bytes from a fixed seed do not compress; the collected size lies below both
    // limits of 100000.
    std::string data(99990, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    testutil::write(d / "zufall.bin", data);
    const auto items = items_of(d / "zufall.bin");
    packer::zip::Limits limits;
    limits.zip64_entry = 100000;
    limits.field_max = 100000;
    // The encrypted run adds salt, verifier and code on top of the deflated size.
    for (const std::string password : {"", "geheim"}) {
        const packer::Result r = write_zip(items, d / "r.zip", 6, password, 2, &limits);
        ASSERT_TRUE(r.ok) << r.detail;
        const std::string zip = testutil::read(d / "r.zip");
        const Archive a = parse(zip);
        ASSERT_EQ(a.entries.size(), 1u);
        // The stored size ends above field_max although the collected size did not, so the first
        // local header must already carry a ZIP64 extra, which the next line checks.
        EXPECT_GT(a.entries[0].csize, limits.field_max);
        EXPECT_EQ(local_at(zip, 0).extras.count(1), 1u);
        // Content is compared only for the plain archive, since content() does not decrypt.
        if (password.empty()) {
            EXPECT_TRUE(content(zip, a.entries[0]) == data);
        }
    }
}

// Shrunk, grown (within limits) and special files are stored as read,
// without an error.
TEST(ZipWriter, ChangedOrSpecialInputsAreStoredAsRead) {
    TempDir d;
    testutil::write(d / "geschrumpft.txt", "nur noch wenig");
    testutil::write(d / "gewachsen.txt", sample(3000, 4));
    ASSERT_EQ(::mkfifo((d / "rohr").c_str(), 0644), 0);
    std::vector<zipw::Item> items;
    collect(d / "geschrumpft.txt", "geschrumpft.txt", items);
    collect(d / "gewachsen.txt", "gewachsen.txt", items);
    collect(d / "rohr", "rohr", items);
    // The collected sizes no longer match: 5000 claimed for 14 bytes, 0 for 3000, and 100 for a
    // fifo that yields nothing.
    items[0].size = 5000;
    items[1].size = 0;
    items[2].size = 100;  // as if it had been a file of 100 bytes

    for (const std::string password : {"", "geheim"}) {
        SCOPED_TRACE(password);
        const packer::Result r = write_zip(items, d / "c.zip", 6, password, 2);
        ASSERT_TRUE(r.ok) << r.error << " " << r.detail;
        EXPECT_EQ(r.entries, 3);
        const std::string zip = testutil::read(d / "c.zip");
        const Archive a = parse(zip);
        ASSERT_EQ(a.entries.size(), 3u);
        // The sizes come from the bytes actually read, not from the collected sizes.
        EXPECT_EQ(a.entries[0].usize, 14u);
        EXPECT_EQ(a.entries[1].usize, 3000u);
        EXPECT_EQ(a.entries[2].usize, 0u);
        // The encrypted archive is checked for sizes only, since content() cannot decrypt it.
        if (!password.empty()) continue;
        EXPECT_EQ(content(zip, a.entries[0]), "nur noch wenig");
        EXPECT_TRUE(content(zip, a.entries[1]) == testutil::read(d / "gewachsen.txt"));
        EXPECT_EQ(a.entries[1].method, 0);  // collected empty: stored
        EXPECT_EQ(a.entries[2].method, 8);  // a complete, empty deflate stream
        EXPECT_EQ(content(zip, a.entries[2]), "");
        // An empty input gives CRC 0.
        EXPECT_EQ(a.entries[2].crc, 0u);
    }
}

// A collected file that is gone (or cannot be read) when its turn comes
// fails the archive with err.write and names the file: an empty entry in its
// place would lose its data without a word. Files after it are not read.
TEST(ZipWriter, InputThatCannotBeReadFailsTheArchive) {
    TempDir d;
    testutil::write(d / "vorher.txt", sample(200000, 1));
    testutil::write(d / "nachher.txt", "x");
    std::vector<zipw::Item> items;
    collect(d / "vorher.txt", "vorher.txt", items);
    // A copy of the first item with a path that does not exist, so its kind and size still
    // describe a 200000-byte file.
    zipw::Item gone = items[0];
    gone.src = d / "verschwunden.txt";
    gone.name = "Ordner/verschwunden.txt";
    items.push_back(gone);
    collect(d / "nachher.txt", "nachher.txt", items);

    for (const std::string password : {"", "geheim"}) {
        SCOPED_TRACE(password);
        packer::Progress progress;
        const packer::Result r = write_zip(items, d / "c.zip", 6, password, 2, nullptr, &progress);
        EXPECT_FALSE(r.ok);
        // The expected code is err.read, and the detail gives the entry's archive name, not its
        // source path, before the system message for ENOENT.
        EXPECT_EQ(r.error, "err.read");
        EXPECT_EQ(r.detail, "Ordner/verschwunden.txt: " + std::string(std::strerror(ENOENT)));
        // At most the file before the missing one counts as an entry.
        EXPECT_LT(r.entries, 2);
        // Progress counts what was written, so at most the file before.
        EXPECT_LE(progress.done.load(), 200000u);
        // nachher.txt, which comes after the missing file, never becomes the current name.
        EXPECT_NE(progress.name.get(), "nachher.txt");
        // write_zip discarded the sink, so no archive is left at the path.
        EXPECT_FALSE(fs::exists(d / "c.zip"));
    }
}

namespace {

// Fails the first write that would pass `fail_at` bytes, or every patch.
class FailingSink final : public Sink {
public:
    FailingSink(std::uint64_t fail_at, bool fail_patch) : fail_at_(fail_at), fail_patch_(fail_patch) {}
    bool write(const void* data, std::size_t length) override {
        // A write that would pass fail_at is refused whole, leaving bytes unchanged; fail_at 0
        // refuses the first non-empty write, and UINT64_MAX refuses none.
        if (bytes.size() + length > fail_at_) return false;
        bytes.append(static_cast<const char*>(data), length);
        return true;
    }
    std::uint64_t tell() const override { return bytes.size(); }
    bool patch(std::uint64_t offset, const void* data, std::size_t length) override {
        // Patches fail when fail_patch is set or when they reach beyond the bytes written so far.
        if (fail_patch_ || offset + length > bytes.size()) return false;
        std::memcpy(bytes.data() + offset, data, length);
        return true;
    }
    bool commit(std::vector<std::string>*) override { return true; }
    void discard() override {}
    std::string bytes;

private:
    std::uint64_t fail_at_;
    bool fail_patch_;
};

}  // namespace

TEST(ZipWriter, SinkFailuresEndWithErrWrite) {
    Built b;
    build(b);
    // Two unrestricted runs measure the full plain and encrypted archive sizes and where the
    // central directory starts, so the cases below can place their failures in each phase.
    FailingSink probe(UINT64_MAX, false);
    packer::Progress progress;
    ASSERT_TRUE(zipw::write(b.items, &probe, 6, "", 2, &progress).ok);
    const std::uint64_t full = probe.bytes.size();
    FailingSink probe_aes(UINT64_MAX, false);
    ASSERT_TRUE(zipw::write(b.items, &probe_aes, 6, "geheim", 2, &progress).ok);
    const std::uint64_t full_aes = probe_aes.bytes.size();
    const std::uint64_t cd = parse(probe.bytes).cd_start;

    struct Case {
        const char* what;
        std::uint64_t fail_at;
        bool fail_patch;
        std::string password;
    };
    // cd + 10 falls inside the first central header and full - 5 inside the 22-byte end record; in
    // the patch case every write succeeds, so its failure shows that the writer patches at least
    // once.
    const Case cases[] = {
        {"first header", 0, false, ""},
        {"inside the data", full / 2, false, ""},
        {"central directory", cd + 10, false, ""},
        {"end record", full - 5, false, ""},
        {"header patch", UINT64_MAX, true, ""},
        {"encrypted data", full_aes / 2, false, "geheim"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FailingSink sink(c.fail_at, c.fail_patch);
        packer::Progress p;
        const packer::Result r = zipw::write(b.items, &sink, 6, c.password, 2, &p);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.error, "err.write");
        // No case may leave an end record behind, so none of these failures lets the writer finish
        // the archive.
        EXPECT_EQ(sink.bytes.find(std::string("PK\x05\x06", 4)), std::string::npos);
    }
}

namespace {

// Sets the cancel flag once `after` bytes have arrived.
class CancellingSink final : public Sink {
public:
    CancellingSink(packer::Progress& p, std::uint64_t after) : progress_(p), after_(after) {}
    bool write(const void* data, std::size_t length) override {
        bytes.append(static_cast<const char*>(data), length);
        // The flag is set by the write that passes after, and that write still succeeds.
        if (bytes.size() > after_) progress_.cancel = true;
        return true;
    }
    std::uint64_t tell() const override { return bytes.size(); }
    // Patches are accepted and ignored; these bytes are only searched for signatures.
    bool patch(std::uint64_t, const void*, std::size_t) override { return true; }
    bool commit(std::vector<std::string>*) override { return true; }
    void discard() override {}
    std::string bytes;

private:
    packer::Progress& progress_;
    std::uint64_t after_;
};

}  // namespace

TEST(ZipWriter, CancelStopsWithoutCentralDirectory) {
    Built b;
    build(b);
    // The tree holds more than 5 MiB of file data, so a cancel after 600000 bytes lands well
    // inside the data.
    for (const std::uint64_t after : {std::uint64_t{0}, std::uint64_t{600000}}) {
        SCOPED_TRACE(after);
        packer::Progress p;
        CancellingSink sink(p, after);
        // With after 0 the flag is set before the call, so the writer must check it before writing
        // anything.
        if (after == 0) p.cancel = true;
        const packer::Result r = zipw::write(b.items, &sink, 6, "", 2, &p);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.cancelled);
        // A cancel is not an error: error stays empty and only cancelled is set.
        EXPECT_TRUE(r.error.empty());
        EXPECT_EQ(sink.bytes.find(std::string("PK\x01\x02", 4)), std::string::npos);
        if (after == 0) {
            EXPECT_TRUE(sink.bytes.empty());
        }
    }
}

// The same tree with one, two and eight workers gives the same bytes:
// delivery order never depends on which worker finishes first.
TEST(ZipWriter, OutputDoesNotDependOnTheWorkerCount) {
    Built b;
    build(b);
    std::string first;
    // Only plain archives are compared, since with a password each run draws fresh salts, as
    // PasswordEncryptsFilesOnly shows.
    for (const int threads : {1, 2, 8}) {
        ASSERT_TRUE(write_zip(b.items, b.dir / "t.zip", 6, "", threads).ok);
        const std::string zip = testutil::read(b.dir / "t.zip");
        // The first run's bytes become the reference for the later worker counts.
        if (first.empty()) {
            first = zip;
        } else {
            EXPECT_TRUE(zip == first) << threads << " workers";
        }
    }
}
