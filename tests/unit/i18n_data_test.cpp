// The compiled-in tables: every language complete, placeholders as in English,
// and the language rows as the language picker shows them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "i18n/i18n.h"
#include "i18n/i18n_data.h"

namespace {

// One expected row of the language table: its code, its name in its own script, and whether it
// reads right to left.
struct LangRow {
    const char* code;
    const char* native;
    bool rtl;
};

// Rows must follow the strcmp order of i18n_data::LANGS, because LanguageRowsAsListed compares row
// i with row i; "zh_TW" sits between "zh" and "zu" because '_' sorts below 'u'.
const LangRow kExpectedLangs[] = {
    {"af", "Afrikaans", false},
    {"am", "አማርኛ", false},
    {"ar", "العربية", true},
    {"az", "Azərbaycanca", false},
    {"be", "Беларуская", false},
    {"bg", "Български", false},
    {"bn", "বাংলা", false},
    {"bs", "Bosanski", false},
    {"ca", "Català", false},
    {"cs", "Čeština", false},
    {"da", "Dansk", false},
    {"de", "Deutsch", false},
    {"el", "Ελληνικά", false},
    {"en", "English", false},
    {"es", "Español", false},
    {"et", "Eesti", false},
    {"eu", "Euskara", false},
    {"fa", "فارسی", true},
    {"fi", "Suomi", false},
    {"fr", "Français", false},
    {"gl", "Galego", false},
    {"gu", "ગુજરાતી", false},
    {"ha", "Hausa", false},
    {"he", "עברית", true},
    {"hi", "हिन्दी", false},
    {"hr", "Hrvatski", false},
    {"hu", "Magyar", false},
    {"hy", "Հայերեն", false},
    {"id", "Bahasa Indonesia", false},
    {"ig", "Igbo", false},
    {"is", "Íslenska", false},
    {"it", "Italiano", false},
    {"ja", "日本語", false},
    {"ka", "ქართული", false},
    {"kk", "Қазақ тілі", false},
    {"km", "ខ្មែរ", false},
    {"kn", "ಕನ್ನಡ", false},
    {"ko", "한국어", false},
    {"ku", "Kurdî", false},
    {"ky", "Кыргызча", false},
    {"lo", "ລາວ", false},
    {"lt", "Lietuvių", false},
    {"lv", "Latviešu", false},
    {"mg", "Malagasy", false},
    {"mk", "Македонски", false},
    {"ml", "മലയാളം", false},
    {"mn", "Монгол", false},
    {"mr", "मराठी", false},
    {"ms", "Bahasa Melayu", false},
    {"my", "မြန်မာ", false},
    {"nb", "Norsk bokmål", false},
    {"ne", "नेपाली", false},
    {"nl", "Nederlands", false},
    {"pa", "ਪੰਜਾਬੀ", false},
    {"pl", "Polski", false},
    {"ps", "پښتو", true},
    {"pt", "Português", false},
    {"ro", "Română", false},
    {"ru", "Русский", false},
    {"rw", "Kinyarwanda", false},
    {"si", "සිංහල", false},
    {"sk", "Slovenčina", false},
    {"sl", "Slovenščina", false},
    {"so", "Soomaali", false},
    {"sq", "Shqip", false},
    {"sr", "Српски", false},
    {"sv", "Svenska", false},
    {"sw", "Kiswahili", false},
    {"ta", "தமிழ்", false},
    {"te", "తెలుగు", false},
    {"tg", "Тоҷикӣ", false},
    {"th", "ไทย", false},
    {"tk", "Türkmençe", false},
    {"tl", "Tagalog", false},
    {"tr", "Türkçe", false},
    {"uk", "Українська", false},
    {"ur", "اردو", true},
    {"uz", "Oʻzbekcha", false},
    {"vi", "Tiếng Việt", false},
    {"yo", "Yorùbá", false},
    {"zh", "中文", false},
    {"zh_TW", "繁體中文", false},
    {"zu", "isiZulu", false},
};

// Multiset of "{n}" placeholders in a text.
std::map<std::string, int> placeholders(const char* text) {
    // Counts each brace, one or more digits and a closing brace, keeping the braces in the key;
    // "{}", "{a}" and an unclosed "{12" are skipped. "a {1} {1} {2}" gives {1} twice and {2} once.
    // The scan moves on one character at a time, so "{{1}" still yields {1}.
    std::map<std::string, int> found;
    for (const char* p = text; *p; ++p) {
        if (p[0] != '{') continue;
        const char* q = p + 1;
        while (*q >= '0' && *q <= '9') ++q;
        if (q > p + 1 && *q == '}') found[std::string(p, q + 1)]++;
    }
    return found;
}

// Linear search for the "en" row; it returns -1 when there is none, which the caller asserts
// against.
int english_row() {
    for (int i = 0; i < i18n_data::kLangCount; ++i) {
        if (std::strcmp(i18n_data::LANGS[i].code, "en") == 0) return i;
    }
    return -1;
}

}  // namespace

TEST(I18nData, KeysAndLanguagesAreSortedByStrcmp) {
    // Fixed counts make any added or removed key or language show up here, and the strict
    // less-than in both loops also rejects duplicate keys or codes.
    ASSERT_EQ(i18n_data::kKeyCount, 117);
    ASSERT_EQ(i18n_data::kLangCount, 83);
    for (int i = 1; i < i18n_data::kKeyCount; ++i) {
        EXPECT_LT(std::strcmp(i18n_data::KEYS[i - 1], i18n_data::KEYS[i]), 0) << i18n_data::KEYS[i];
    }
    for (int i = 1; i < i18n_data::kLangCount; ++i) {
        EXPECT_LT(std::strcmp(i18n_data::LANGS[i - 1].code, i18n_data::LANGS[i].code), 0)
            << i18n_data::LANGS[i].code;
    }
}

TEST(I18nData, LanguageRowsAsListed) {
    // The expected list must match i18n::count(); codes and names come through the i18n accessors,
    // while the right-to-left flag is read straight from the table, where any nonzero value counts
    // as true.
    ASSERT_EQ(std::size(kExpectedLangs), static_cast<std::size_t>(i18n::count()));
    for (int i = 0; i < i18n::count(); ++i) {
        const LangRow& want = kExpectedLangs[i];
        EXPECT_STREQ(i18n::code_at(i), want.code) << "row " << i;
        EXPECT_STREQ(i18n::native_at(i), want.native) << want.code;
        EXPECT_EQ(i18n_data::LANGS[i].rtl != 0, want.rtl) << want.code;
    }
}

TEST(I18nData, EveryLanguageHasEveryTextWithEnglishPlaceholders) {
    int en = english_row();
    ASSERT_GE(en, 0);
    // Each language's values array is indexed by key number, the same index for every language, so
    // english[k] pairs with lang.values[k].
    const char* const* english = i18n_data::LANGS[en].values;
    int channels = -1;
    for (int k = 0; k < i18n_data::kKeyCount; ++k) {
        if (std::strcmp(i18n_data::KEYS[k], "about.channels") == 0) channels = k;
    }
    ASSERT_GE(channels, 0);
    // The maker's web address as the build wrote it into the English text.
    std::string en_channels = english[channels];
    // The address runs from just after the last space before "://" to the next space after it;
    // with no space before, rfind yields npos, and npos + 1 wraps to 0 so it starts at the text's
    // start, and with no space after, the substring runs to the end.
    std::size_t url_at = en_channels.find("://");
    ASSERT_NE(url_at, std::string::npos) << en_channels;
    std::size_t url_begin = en_channels.rfind(' ', url_at) + 1;
    std::string url = en_channels.substr(url_begin, en_channels.find(' ', url_at) - url_begin);

    for (int l = 0; l < i18n_data::kLangCount; ++l) {
        const i18n_data::Lang& lang = i18n_data::LANGS[l];
        for (int k = 0; k < i18n_data::kKeyCount; ++k) {
            // Every text of every language must exist, be non-empty, carry the same placeholder
            // counts as its English text, and contain no literal "@HOKI_HOMEPAGE@" token.
            const char* text = lang.values[k];
            ASSERT_NE(text, nullptr) << lang.code << " " << i18n_data::KEYS[k];
            EXPECT_NE(text[0], '\0') << lang.code << " " << i18n_data::KEYS[k];
            EXPECT_EQ(placeholders(text), placeholders(english[k]))
                << lang.code << " " << i18n_data::KEYS[k] << ": " << text;
            EXPECT_EQ(std::strstr(text, "@HOKI_HOMEPAGE@"), nullptr) << lang.code << " " << i18n_data::KEYS[k];
        }
        // Each language's about.channels must contain the address taken from the English text.
        EXPECT_NE(std::string(lang.values[channels]).find(url), std::string::npos)
            << lang.code << " about.channels lacks " << url << ": " << lang.values[channels];
    }
}
