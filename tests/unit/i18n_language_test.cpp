// Choosing the language from a locale tag, and looking texts up by key.
#include <gtest/gtest.h>

#include <string>

#include "i18n/i18n.h"
#include "i18n/i18n_data.h"

namespace {

class I18nLanguage : public ::testing::Test {
protected:
    void TearDown() override { i18n::set_language("en"); }
};

struct TagCase {
    const char* tag;
    const char* code;
};

}  // namespace

TEST_F(I18nLanguage, TagSelectsLanguage) {
    // Consecutive rows never share the expected code, so a choice that silently
    // keeps the previous language is caught as well.
    const TagCase cases[] = {
        {"de_AT", "de"},      {"pt-BR", "pt"},      {"zh_Hant_HK", "zh_TW"}, {"zh_CN", "zh"},
        {"zh-TW", "zh_TW"},   {"zh_SG", "zh"},      {"zh-HK", "zh_TW"},      {"zh", "zh"},
        {"zh_MO", "zh_TW"},   {"nb_NO", "nb"},      {"fil", "tl"},           {"nn_NO", "nb"},
        {"fil_PH", "tl"},     {"no", "nb"},         {"xx", "en"},            {"nn", "nb"},
        {"", "en"},           {"pt_BR", "pt"},      {"DE", "en"},            {"de", "de"},
        {"zh_TW", "zh_TW"},   {"sr_RS", "sr"},      {"en_GB", "en"},         {"fa-IR", "fa"},
        {"es_419", "es"},     {"uk", "uk"},         {"nob", "en"},           {"ar_EG", "ar"},
    };
    for (const TagCase& c : cases) {
        i18n::set_language(c.tag);
        EXPECT_EQ(i18n::language(), c.code) << "tag \"" << c.tag << "\"";
    }
}

TEST_F(I18nLanguage, RightToLeftFollowsTheLanguage) {
    for (const char* code : {"ar", "fa", "he", "ps", "ur"}) {
        i18n::set_language(code);
        EXPECT_TRUE(i18n::rtl()) << code;
    }
    for (const char* code : {"en", "de", "ja", "zh_TW", "am"}) {
        i18n::set_language(code);
        EXPECT_FALSE(i18n::rtl()) << code;
    }
}

TEST_F(I18nLanguage, LookupTranslatesAndFallsBackToTheKey) {
    i18n::set_language("en");
    EXPECT_STREQ(i18n::T("lang.title"), "Language");
    i18n::set_language("de");
    EXPECT_STREQ(i18n::T("lang.title"), "Sprache");

    // An unknown key comes back as the caller's own pointer.
    for (const char* key : {"no.such.key", "", "a", "zzz", "lang.title ", "lang.titl", "LANG.TITLE"}) {
        EXPECT_EQ(i18n::T(key), key) << '"' << key << '"';
    }
}

TEST_F(I18nLanguage, LookupFindsEveryKeyOfTheTable) {
    // Walks the binary search over every row, first and last included.
    for (int l = 0; l < i18n::count(); ++l) {
        i18n::set_language(i18n::code_at(l));
        ASSERT_EQ(i18n::language(), i18n::code_at(l));
        for (int k = 0; k < i18n_data::kKeyCount; ++k) {
            std::string key = i18n_data::KEYS[k];  // a copy, so pointer identity proves nothing
            EXPECT_EQ(i18n::T(key.c_str()), i18n_data::LANGS[l].values[k])
                << i18n::code_at(l) << " " << key;
        }
    }
}
