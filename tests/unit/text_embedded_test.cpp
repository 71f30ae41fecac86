// The files compiled into the program: every record is the font it claims to
// be, unknown names find nothing, and the licence text names every component.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "draw/embedded.h"

namespace {

struct FontCase {
    const char* file;
    const char* family;
    const char* style;
};

// All 24 fonts with the family and style their own name table gives; a record
// that points at the wrong bytes shows up here.
const FontCase kFonts[] = {
    {"NotoSans-Bold.ttf", "Noto Sans", "Bold"},
    {"NotoSans-Regular.ttf", "Noto Sans", "Regular"},
    {"NotoSansArabic-Regular.ttf", "Noto Sans Arabic", "Regular"},
    {"NotoSansArmenian-Regular.ttf", "Noto Sans Armenian", "Regular"},
    {"NotoSansBengali-Regular.ttf", "Noto Sans Bengali", "Regular"},
    {"NotoSansCJKJP-Sub-Regular.otf", "Noto Sans CJK JP", "Regular"},
    {"NotoSansCJKKR-Sub-Regular.otf", "Noto Sans CJK KR", "Regular"},
    {"NotoSansCJKSC-Sub-Regular.otf", "Noto Sans CJK SC", "Regular"},
    {"NotoSansCJKTC-Sub-Regular.otf", "Noto Sans CJK TC", "Regular"},
    {"NotoSansDevanagari-Regular.ttf", "Noto Sans Devanagari", "Regular"},
    {"NotoSansEthiopic-Regular.ttf", "Noto Sans Ethiopic", "Regular"},
    {"NotoSansGeorgian-Regular.ttf", "Noto Sans Georgian", "Regular"},
    {"NotoSansGujarati-Regular.ttf", "Noto Sans Gujarati", "Regular"},
    {"NotoSansGurmukhi-Regular.ttf", "Noto Sans Gurmukhi", "Regular"},
    {"NotoSansHebrew-Regular.ttf", "Noto Sans Hebrew", "Regular"},
    {"NotoSansKannada-Regular.ttf", "Noto Sans Kannada", "Regular"},
    {"NotoSansKhmer-Regular.ttf", "Noto Sans Khmer", "Regular"},
    {"NotoSansLao-Regular.ttf", "Noto Sans Lao", "Regular"},
    {"NotoSansMalayalam-Regular.ttf", "Noto Sans Malayalam", "Regular"},
    {"NotoSansMyanmar-Regular.ttf", "Noto Sans Myanmar", "Regular"},
    {"NotoSansSinhala-Regular.ttf", "Noto Sans Sinhala", "Regular"},
    {"NotoSansTamil-Regular.ttf", "Noto Sans Tamil", "Regular"},
    {"NotoSansTelugu-Regular.ttf", "Noto Sans Telugu", "Regular"},
    {"NotoSansThai-Regular.ttf", "Noto Sans Thai", "Regular"},
};

std::string licence_text() {
    const embedded::Blob b = embedded::get("THIRD_PARTY_LICENSES.txt");
    return b.data ? std::string(reinterpret_cast<const char*>(b.data), b.size) : std::string();
}

}  // namespace

TEST(TextEmbedded, EveryFontRecordHoldsThatFont) {
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    for (const FontCase& c : kFonts) {
        SCOPED_TRACE(c.file);
        const embedded::Blob b = embedded::get(c.file);
        ASSERT_NE(b.data, nullptr);
        ASSERT_GT(b.size, 10000u);
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Memory_Face(lib, b.data, static_cast<FT_Long>(b.size), 0, &face), 0);
        EXPECT_STREQ(face->family_name, c.family);
        EXPECT_STREQ(face->style_name, c.style);
        EXPECT_TRUE(FT_IS_SCALABLE(face));
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
}

TEST(TextEmbedded, SubsetsKeepTheTranslationsButDropTheRest) {
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    for (const char* name : {"NotoSansCJKJP-Sub-Regular.otf", "NotoSansCJKKR-Sub-Regular.otf",
                             "NotoSansCJKSC-Sub-Regular.otf", "NotoSansCJKTC-Sub-Regular.otf"}) {
        SCOPED_TRACE(name);
        const embedded::Blob b = embedded::get(name);
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Memory_Face(lib, b.data, static_cast<FT_Long>(b.size), 0, &face), 0);
        // 中文 is the native name of Chinese, 日本語 of Japanese, 한국어 of Korean;
        // the space and the ideographic full stop come with the punctuation set.
        for (FT_ULong cp : {0x4E2Dul, 0x6587ul, 0x65E5ul, 0x672Cul, 0x8A9Eul, 0xD55Cul, 0xAD6Dul, 0xC5B4ul, 0x20ul,
                            0x3002ul, 0x30A2ul})
            EXPECT_NE(FT_Get_Char_Index(face, cp), 0u) << std::hex << cp;
        // A rare ideograph that no text uses is not carried along.
        EXPECT_EQ(FT_Get_Char_Index(face, 0x9F98), 0u);
        EXPECT_LT(b.size, 2u * 1024 * 1024);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
}

TEST(TextEmbedded, UnknownNamesFindNothing) {
    for (const char* name : {"", "NotoSans-Italic.ttf", "notosans-bold.ttf", "NotoSans-Bold.ttf ",
                             "NotoSansCJK-Regular.ttc", "THIRD_PARTY_LICENSES"}) {
        SCOPED_TRACE(name);
        const embedded::Blob b = embedded::get(name);
        EXPECT_EQ(b.data, nullptr);
        EXPECT_EQ(b.size, 0u);
    }
    EXPECT_EQ(embedded::get(nullptr).data, nullptr);
}

TEST(TextEmbedded, LicenceTextNamesEveryComponent) {
    const std::string t = licence_text();
    ASSERT_GT(t.size(), 50000u);
    // Section titles of the libraries and fonts, and words from their own texts.
    for (const char* part : {"SDL3", "libarchive", "zlib", "bzip2", "libdivsufsort", "Yuta Mori", "liblzma", "Zstandard", "LZ4", "OpenSSL",
                             "libsodium", "FreeType", "HarfBuzz", "FriBidi", "Cairo", "Noto Sans fonts",
                             "Noto Sans CJK fonts", "Sam Lantinga", "Jean-loup Gailly", "The FreeType Project",
                             "Behdad Esfahbod", "SIL OPEN FONT LICENSE", "GNU LESSER GENERAL PUBLIC LICENSE",
                             "Apache License"}) {
        EXPECT_NE(t.find(part), std::string::npos) << part;
    }
    // The build machine's private folders do not leak into the program.
    EXPECT_EQ(t.find("/root/"), std::string::npos);
    EXPECT_EQ(t.find("/home/"), std::string::npos);
    EXPECT_EQ(t.find('\0'), std::string::npos);
}
