// Text layout and rasterisation with the embedded fonts: the CJK face per
// language, synthetic bold, visual order of mixed runs, the bitmap geometry,
// coverage and the behaviour without fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "draw/text.h"
#include "draw/text_probe.h"

namespace {

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(text::init());
        text::set_language("");
    }
    void TearDown() override { text::set_language(""); }

    static std::vector<std::string> faces_of(const text::probe::Line& line) {
        std::vector<std::string> out;
        for (const auto& g : line.glyphs) out.push_back(g.face);
        return out;
    }
    static long ink(const text::Bitmap& b) {
        long sum = 0;
        for (uint8_t v : b.alpha) sum += v;
        return sum;
    }
};

// U+6587 (文) is in all four CJK subsets; the language decides which one draws it.
TEST_F(Text, HanCharacterComesFromTheLanguagesCjkFace) {
    const struct {
        const char* lang;
        const char* face;
    } kCases[] = {
        {"ja", "NotoSansCJKJP-Sub-Regular.otf"}, {"zh", "NotoSansCJKSC-Sub-Regular.otf"},
        {"zh_TW", "NotoSansCJKTC-Sub-Regular.otf"}, {"ko", "NotoSansCJKKR-Sub-Regular.otf"},
        {"de", "NotoSansCJKJP-Sub-Regular.otf"}, {"", "NotoSansCJKJP-Sub-Regular.otf"},
        // Only exact codes count: a regional variant is not the language.
        {"zh_CN", "NotoSansCJKJP-Sub-Regular.otf"}, {"ja_JP", "NotoSansCJKJP-Sub-Regular.otf"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.lang);
        text::set_language(c.lang);
        const auto line = text::probe::layout("\xE6\x96\x87", 20, false);
        ASSERT_EQ(line.glyphs.size(), 1u);
        EXPECT_EQ(line.glyphs[0].face, c.face);
        EXPECT_FALSE(line.glyphs[0].embolden);
    }
}

TEST_F(Text, JapaneseChainPutsItsFaceSecondAndKeepsTheRestInLoadOrder) {
    text::set_language("ja");
    const std::vector<std::string> ja = text::probe::chain();
    const std::vector<std::string> expected = {
        "NotoSans-Regular.ttf",           "NotoSansCJKJP-Sub-Regular.otf", "NotoSansArabic-Regular.ttf",
        "NotoSansHebrew-Regular.ttf",     "NotoSansDevanagari-Regular.ttf", "NotoSansBengali-Regular.ttf",
        "NotoSansGujarati-Regular.ttf",   "NotoSansGurmukhi-Regular.ttf",  "NotoSansTamil-Regular.ttf",
        "NotoSansTelugu-Regular.ttf",     "NotoSansKannada-Regular.ttf",   "NotoSansMalayalam-Regular.ttf",
        "NotoSansSinhala-Regular.ttf",    "NotoSansThai-Regular.ttf",      "NotoSansLao-Regular.ttf",
        "NotoSansKhmer-Regular.ttf",      "NotoSansMyanmar-Regular.ttf",   "NotoSansGeorgian-Regular.ttf",
        "NotoSansArmenian-Regular.ttf",   "NotoSansEthiopic-Regular.ttf",  "NotoSansCJKSC-Sub-Regular.otf",
        "NotoSansCJKTC-Sub-Regular.otf",  "NotoSansCJKKR-Sub-Regular.otf",
    };
    EXPECT_EQ(ja, expected);
    text::set_language("fr");
    std::vector<std::string> fr = expected;
    fr.erase(fr.begin() + 1);
    fr.insert(fr.begin() + 19, "NotoSansCJKJP-Sub-Regular.otf");
    EXPECT_EQ(text::probe::chain(), fr);
}

TEST_F(Text, BoldArabicIsEmboldenedArabicAndBoldLatinUsesTheBoldFace) {
    const std::string arabic = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";  // مرحبا
    const auto regular = text::probe::layout(arabic, 20, false);
    const auto bold = text::probe::layout(arabic, 20, true);
    ASSERT_FALSE(bold.glyphs.empty());
    ASSERT_EQ(bold.glyphs.size(), regular.glyphs.size());
    for (const auto& g : bold.glyphs) {
        EXPECT_EQ(g.face, "NotoSansArabic-Regular.ttf");
        EXPECT_TRUE(g.embolden);
    }
    // One extra pixel of advance per glyph, and visibly more ink.
    EXPECT_EQ(bold.advance, regular.advance + 64 * static_cast<int32_t>(bold.glyphs.size()));
    EXPECT_GT(ink(text::render(arabic, 20, true)), ink(text::render(arabic, 20, false)) * 11 / 10);

    const auto latin = text::probe::layout("Bold", 20, true);
    ASSERT_EQ(latin.glyphs.size(), 4u);
    for (const auto& g : latin.glyphs) {
        EXPECT_EQ(g.face, "NotoSans-Bold.ttf");
        EXPECT_FALSE(g.embolden);
    }
}

TEST_F(Text, RightToLeftRunEmitsItsFaceSubRunsRightToLeft) {
    // Hebrew then Arabic in logical order, one right-to-left run of two faces:
    // the Arabic word ends up on the left.
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";         // שלום
    const std::string arabic = "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A";         // عربي
    const auto line = text::probe::layout(hebrew + " " + arabic, 20, false);
    const auto faces = faces_of(line);
    ASSERT_FALSE(faces.empty());
    EXPECT_EQ(faces.front(), "NotoSansArabic-Regular.ttf");
    EXPECT_EQ(faces.back(), "NotoSansHebrew-Regular.ttf");
    // Once the Hebrew part starts, nothing Arabic follows.
    const auto first_hebrew = std::find(faces.begin(), faces.end(), "NotoSansHebrew-Regular.ttf");
    EXPECT_EQ(std::find(first_hebrew, faces.end(), "NotoSansArabic-Regular.ttf"), faces.end());
    for (std::size_t i = 1; i < line.glyphs.size(); ++i) EXPECT_GE(line.glyphs[i].x, line.glyphs[i - 1].x - 64);

    // Latin digits inside Arabic text: a left-to-right run from the primary
    // face, placed left of the Arabic word (right-to-left paragraph).
    const auto digits = faces_of(text::probe::layout(arabic + " 123", 20, false));
    ASSERT_GE(digits.size(), 4u);
    EXPECT_EQ(digits.front(), "NotoSans-Regular.ttf");
    EXPECT_EQ(digits.back(), "NotoSansArabic-Regular.ttf");

    // A left-to-right paragraph keeps Latin first.
    const auto mixed = faces_of(text::probe::layout("abc " + hebrew, 20, false));
    EXPECT_EQ(mixed.front(), "NotoSans-Regular.ttf");
    EXPECT_EQ(mixed.back(), "NotoSansHebrew-Regular.ttf");
}

TEST_F(Text, CombiningMarkStaysWithItsBase) {
    // U+0301 exists in the primary face but not in the Hebrew one; it still
    // joins the Hebrew letter's sub-run, and a space joins too.
    const auto line = text::probe::layout("\xD7\xA9\xCC\x81 \xD7\xA9", 20, false);
    ASSERT_FALSE(line.glyphs.empty());
    for (const auto& g : line.glyphs) EXPECT_EQ(g.face, "NotoSansHebrew-Regular.ttf");
}

TEST_F(Text, BitmapIsAdvanceRoundedUpPlusThreeAndAsTallAsThePrimaryFont) {
    const int primary_h = text::render("H", 20, false).h;
    for (const char* s : {"Hoppelkiste", "i", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "\xE6\x97\xA5\xE6\x9C\xAC",
                          "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80", "a b  c"}) {
        for (bool bold : {false, true}) {
            SCOPED_TRACE(std::string(s) + (bold ? " bold" : ""));
            const auto line = text::probe::layout(s, 17.5f, bold);
            const text::Bitmap b = text::render(s, 17.5f, bold);
            EXPECT_EQ(b.w, (line.advance + 63) / 64 + 3);
            EXPECT_EQ(b.w, text::measure(s, 17.5f, bold) + 3);
            EXPECT_EQ(b.alpha.size(), static_cast<std::size_t>(b.w) * b.h);
            EXPECT_GT(b.baseline, 0);
            EXPECT_LT(b.baseline, b.h);
            EXPECT_GT(ink(b), 0);
        }
    }
    const text::Bitmap empty = text::render("", 20, false);
    EXPECT_EQ(empty.w, 3);
    EXPECT_EQ(empty.h, primary_h);
    EXPECT_EQ(ink(empty), 0);
    EXPECT_EQ(text::measure("", 20, false), 0);
    // Taller scripts raise the line but never lower it below the primary font.
    EXPECT_GE(text::render("\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2", 20, false).h, primary_h);
}

TEST_F(Text, OnlyTheFirstParagraphIsLaidOut) {
    EXPECT_EQ(text::measure("abc\ndef", 20, false), text::measure("abc", 20, false));
    EXPECT_EQ(text::measure("abc\xE2\x80\xA9xyz", 20, false), text::measure("abc", 20, false));
    EXPECT_EQ(text::render("\nabc", 20, false).w, 3);
}

TEST_F(Text, TruncatedUtf8DoesNotReadPastTheEnd) {
    // A lead byte at the very end and a cut-off three-byte sequence.
    for (const char* s : {"ab\xE6", "\xE6\x96", "\xFF\xC3"}) {
        const text::Bitmap b = text::render(s, 20, false);
        EXPECT_GT(b.w, 3);
    }
}

TEST_F(Text, CoversReportsTheFirstMissingCharacter) {
    std::string missing;
    EXPECT_FALSE(text::covers("Packen \xE1\x9A\xA0 \xE1\x9A\xA2", &missing));  // ᚠ ᚢ (runes)
    EXPECT_EQ(missing, "U+16A0");
    EXPECT_FALSE(text::covers("\xF0\x9F\x90\x87", nullptr));  // rabbit emoji, no crash without out-parameter

    missing = "unchanged";
    text::set_language("ja");
    EXPECT_TRUE(text::covers("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E a\xCC\x81\t\n \xE2\x80\x8D", &missing));
    EXPECT_EQ(missing, "unchanged");
    // Coverage never loads system fonts.
    const int before = text::probe::system_faces();
    text::covers("\xE1\x9A\xA0", nullptr);
    EXPECT_EQ(text::probe::system_faces(), before);
}

TEST_F(Text, UncoveredCharacterLoadsAtMostTwentyFourSystemFaces) {
    text::render("\xE1\x9A\xA0\xF0\x9D\x84\x9E\xEA\xA6\x80", 20, false);  // rune, musical G clef, Javanese
    text::render("\xF0\x93\x80\x80", 20, false);                        // hieroglyph
    EXPECT_LE(text::probe::system_faces(), 24);
}

TEST_F(Text, LineHeightFollowsThePrimaryFont) {
    const int h20 = text::line_height(20);
    EXPECT_GT(h20, 20);
    EXPECT_LT(h20, 40);
    EXPECT_GT(text::line_height(40), h20);
    EXPECT_GE(text::line_height(0.0f), 0);  // size clamps to 1/64 px
}

TEST_F(Text, WithoutFontsEverythingDegradesAndInitWorksAgain) {
    text::shutdown();
    EXPECT_EQ(text::render("abc", 20, false).w, 0);
    EXPECT_EQ(text::render("abc", 20, false).h, 0);
    EXPECT_EQ(text::measure("abc", 20, false), 0);
    EXPECT_EQ(text::line_height(13), 18);  // truncate(13 * 1.4)
    EXPECT_FALSE(text::covers("a", nullptr));
    text::set_language("ja");  // stored for later
    ASSERT_TRUE(text::init());
    EXPECT_EQ(text::probe::chain().at(1), "NotoSansCJKJP-Sub-Regular.otf");
    EXPECT_TRUE(text::init());
    EXPECT_GT(text::measure("abc", 20, false), 10);
}

}  // namespace
