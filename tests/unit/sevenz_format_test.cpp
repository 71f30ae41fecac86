// Byte-level encodings of the 7z writer, checked against hand-made bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "packer/sevenz/header_write.h"

namespace {

std::string hex(const packer::sevenz::Bytes& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char b : bytes) {
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
    }
    return s;
}

std::string num_hex(std::uint64_t v) {
    packer::sevenz::Buf b;
    b.num(v);
    return hex(b.bytes);
}

TEST(SevenzFormat, NumberEncodingAtEveryThreshold) {
    struct Case {
        std::uint64_t value;
        const char* bytes;
    };
    const Case kCases[] = {
        {0, "00"},
        {0x7F, "7F"},
        {0x80, "8080"},
        {0x1234, "9234"},
        {(1ull << 14) - 1, "BFFF"},
        {1ull << 14, "C00040"},
        {(1ull << 21) - 1, "DFFFFF"},
        {1ull << 21, "E0000020"},
        {(1ull << 28) - 1, "EFFFFFFF"},
        {1ull << 28, "F000000010"},
        {(1ull << 35) - 1, "F7FFFFFFFF"},
        {1ull << 35, "F80000000008"},
        {(1ull << 42) - 1, "FBFFFFFFFFFF"},
        {1ull << 42, "FC000000000004"},
        {(1ull << 49) - 1, "FDFFFFFFFFFFFF"},
        {1ull << 49, "FE00000000000002"},
        {(1ull << 56) - 1, "FEFFFFFFFFFFFFFF"},
        {1ull << 56, "FF0000000000000001"},
        {UINT64_MAX, "FFFFFFFFFFFFFFFFFF"},
    };
    for (const auto& c : kCases) EXPECT_EQ(num_hex(c.value), c.bytes) << "value " << c.value;
}

TEST(SevenzFormat, DictionarySizeByte) {
    struct Case {
        std::uint64_t dict;
        unsigned byte;
    };
    const Case kCases[] = {
        {0, 0},          {4096, 0},           {4097, 1},           {6144, 1},
        {6145, 2},       {1u << 20, 16},      {(1u << 20) + 1, 17}, {3u << 20, 19},
        {(3u << 20) + 1, 20}, {8u << 20, 22}, {64u << 20, 28},     {3ull << 29, 37},
        {0xFFFFFFFFull, 40},
    };
    for (const auto& c : kCases) EXPECT_EQ(packer::sevenz::dict_byte(c.dict), c.byte) << "dict " << c.dict;
}

TEST(SevenzFormat, NamesAsUtf16WithSurrogatesAndLenientDecoding) {
    struct Case {
        std::string utf8;
        const char* utf16;
    };
    const Case kCases[] = {
        {"a", "61000000"},
        {"\xC3\xA4", "E4000000"},                  // ä
        {"\xE2\x82\xAC", "AC200000"},              // €
        {"\xF0\x9F\x98\x80", "3DD800DE0000"},      // 😀 as a surrogate pair
        {"x/\xF0\x9F\x90\xB0.txt", "78002F003DD830DC2E007400780074000000"},  // 🐰 in a path
        {"\xE2\x82", "82000000"},                  // cut off: keeps the bits present
        {"\xC3", "03000000"},
        {"", "0000"},
    };
    for (const auto& c : kCases) {
        packer::sevenz::Buf b;
        b.utf16(c.utf8);
        EXPECT_EQ(hex(b.bytes), c.utf16) << c.utf8;
    }
}

TEST(SevenzFormat, TimesAndAttributes) {
    EXPECT_EQ(packer::sevenz::file_time(0), 116444736000000000ull);
    EXPECT_EQ(packer::sevenz::file_time(1), 116444736010000000ull);
    EXPECT_EQ(packer::sevenz::file_time(-11644473600), 0u);  // 1601-01-01
    EXPECT_EQ(packer::sevenz::attributes_for(0100644, false), 0x81A48000u);
    EXPECT_EQ(packer::sevenz::attributes_for(040755, true), 0x41ED8010u);
    EXPECT_EQ(packer::sevenz::attributes_for(0120777, false), 0xA1FF8000u);
}

TEST(SevenzFormat, HeaderWithoutStreamsMarksEmptyFilesOnly) {
    const std::vector<packer::sevenz::FileRec> recs = {
        {"d", false, true, 0, 0, 0, 0}, {"d/e", false, false, 0, 0, 0, 0}, {"f", false, true, 0, 0, 0, 0}};
    const std::string h = hex(packer::sevenz::header(recs, {}, 16));
    // Header, FilesInfo with 3 files, EmptyStream 111, EmptyFile 010, then
    // the names: no MainStreamsInfo at all.
    EXPECT_EQ(h.substr(0, 18), "0105030E01E00F0140");
    EXPECT_EQ(h.substr(18, 6), "111100");  // Name: 1 + 4 + 8 + 4 bytes
    EXPECT_EQ(h.substr(h.size() - 4), "0000");
}

TEST(SevenzFormat, HeaderStreamsInfoForOneAndSeveralStreams) {
    std::vector<packer::sevenz::FileRec> one(1);
    one[0] = {"a", true, false, 5, 0x11223344, 0, 0x81A48000u};
    // One stream: no Size list, one CRC, and no EmptyStream property.
    const std::string h1 = hex(packer::sevenz::header(one, {{false, 9, 5}}, 22));
    EXPECT_EQ(h1.substr(0, 66),
              "0104"                    // Header, MainStreamsInfo
              "060001090900"            // PackInfo: pos 0, 1 stream, Size 9, End
              "070B01000121210116"      // 1 folder, inline, 1 coder, LZMA2, 1 prop byte 22
              "0C0500"                  // unpack size 5, End
              "080D010A01443322110000"  // 1 substream, CRC all defined, End, End
              "0501");                  // FilesInfo, 1 file
    EXPECT_EQ(h1.substr(66, 2), "11");  // straight to the names

    std::vector<packer::sevenz::FileRec> three(3);
    three[0] = {"a", true, false, 200, 1, 0, 0};
    three[1] = {"b", false, false, 0, 0, 0, 0};
    three[2] = {"c", true, false, 3, 2, 0, 0};
    const std::string h3 = hex(packer::sevenz::header(three, {{false, 100, 203}}, 16));
    // Two streams: Size lists only the first (200 = 80C8), both CRCs.
    EXPECT_NE(h3.find("0C80CB00080D0209" "80C8" "0A01" "01000000" "02000000" "0000"), std::string::npos) << h3;
    EXPECT_NE(h3.find("05030E01400F0180"), std::string::npos) << h3;
}

}  // namespace

namespace {

// Two folders, the first behind the branch converter, laid out as 7-Zip
// writes them: LZMA2 as coder 0, the converter as coder 1 fed through one
// bind pair; sizes and CRCs of the substreams folder by folder.
TEST(SevenzFormat, HeaderWithConverterFolder) {
    const std::vector<packer::sevenz::FileRec> recs = {{"d", false, true, 0, 0, 0, 0, 0},
                                               {"x", true, false, 200, 1, 0, 0, 0},
                                               {"y", true, false, 100, 2, 0, 0, 0},
                                               {"t", true, false, 5, 3, 0, 0, 1}};
    const std::vector<packer::sevenz::FolderRec> folders = {{true, 9, 300}, {false, 7, 5}};
    const std::string h = hex(packer::sevenz::header(recs, folders, 0x16));
    EXPECT_EQ(h.substr(0, h.find("0504")),
              "0104"
              "06000209090700"                      // PackInfo: 2 streams of 9 and 7 bytes
              "070B0200"                            // 2 folders, inline
              "02" "2121" "0116" "0403030103" "0100"  // LZMA2, BCJ, bind in 1 <- out 0
              "01" "2121" "0116"                    // LZMA2 alone
              "0C812C812C0500"                      // sizes per coder output: 300, 300, 5
              "080D0201"                            // 2 substreams, then 1
              "0980C8"                              // only the first size of folder 0
              "0A01" "01000000" "02000000" "03000000" "00"
              "00")
        << h;
}

TEST(SevenzFormat, EncodedHeaderPointsAtTheCompressedOne) {
    EXPECT_EQ(hex(packer::sevenz::encoded_header(1000, 77, 5000, 0xAABBCCDD, 0x10)),
              "17"
              "0683E801094D00"        // PackInfo: at 1000, one stream of 77 bytes
              "070B0100" "0121210110"  // one folder: LZMA2 with dictionary byte 16
              "0C9388"                // 5000 bytes
              "0A01DDCCBBAA"          // with this CRC
              "00"
              "00");
}

}  // namespace
