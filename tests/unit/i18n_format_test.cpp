// Placeholders, byte sizes and durations in point and comma languages.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>

#include "i18n/i18n.h"

namespace {

class I18nFormat : public ::testing::Test {
protected:
    void TearDown() override { i18n::set_language("en"); }
};

struct BytesCase {
    std::uint64_t n;
    const char* point;
    const char* comma;
};

struct DurationCase {
    double seconds;
    const char* point;
    const char* comma;
};

const BytesCase kBytes[] = {
    {0, "0 B", "0 B"},
    {999, "999 B", "999 B"},
    {1000, "1.0 KB", "1,0 KB"},
    {1499, "1.5 KB", "1,5 KB"},
    {9999, "10.0 KB", "10,0 KB"},  // 9.999 rounds up but was below 10 when the format was chosen
    {10000, "10 KB", "10 KB"},
    {999000, "999 KB", "999 KB"},
    {999600, "1000 KB", "1000 KB"},
    {1000000, "1.0 MB", "1,0 MB"},
    {1500000, "1.5 MB", "1,5 MB"},
    {25000000, "25 MB", "25 MB"},
    {4000000000ULL, "4.0 GB", "4,0 GB"},
    {1000000000000ULL, "1.0 TB", "1,0 TB"},
    {1000000000000000ULL, "1000 TB", "1000 TB"},
    {1500000000000000ULL, "1500 TB", "1500 TB"},
    {UINT64_MAX, "18446744 TB", "18446744 TB"},
};

const DurationCase kDurations[] = {
    {0.0, "0.0 s", "0,0 s"},
    {3.24, "3.2 s", "3,2 s"},
    {9.96, "10.0 s", "10,0 s"},
    {10.0, "10 s", "10 s"},
    {59.4, "59 s", "59 s"},
    {59.7, "60 s", "60 s"},
    {60.0, "1 min 00 s", "1 min 00 s"},
    {125.0, "2 min 05 s", "2 min 05 s"},
    {3599.4, "59 min 59 s", "59 min 59 s"},
    {3599.6, "1 h 00 min", "1 h 00 min"},
    {4020.0, "1 h 07 min", "1 h 07 min"},
    {4079.0, "1 h 07 min", "1 h 07 min"},  // seconds dropped, not rounded
    {93599.0, "25 h 59 min", "25 h 59 min"},
    {1e300, "277777777777 h 46 min", "277777777777 h 46 min"},
};

void expect_sizes_and_durations(const char* language, bool comma) {
    i18n::set_language(language);
    for (const BytesCase& c : kBytes) {
        EXPECT_EQ(i18n::bytes(c.n), comma ? c.comma : c.point) << language << " " << c.n;
    }
    for (const DurationCase& c : kDurations) {
        EXPECT_EQ(i18n::duration(c.seconds), comma ? c.comma : c.point) << language << " " << c.seconds;
    }
}

}  // namespace

TEST_F(I18nFormat, SizesAndDurationsInPointAndCommaLanguages) {
    for (const char* code : {"en", "ja", "ar", "zh_TW", "ps"}) expect_sizes_and_durations(code, false);
    // "fa" sits at the end of the comma list, apart from the sorted codes.
    for (const char* code : {"de", "fr", "ru", "pt", "fa"}) expect_sizes_and_durations(code, true);
}

TEST_F(I18nFormat, NumbersIgnoreTheProcessLocale) {
    // Any installed locale whose decimal separator is a comma will do.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    const char* found = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            found = name;
            break;
        }
    }
    if (!found) GTEST_SKIP() << "no comma-decimal locale installed";
    i18n::set_language("en");
    std::string size = i18n::bytes(1500000);
    std::string time = i18n::duration(3.24);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(size, "1.5 MB") << found;
    EXPECT_EQ(time, "3.2 s") << found;
}

TEST_F(I18nFormat, FillsPlaceholders) {
    i18n::set_language("en");
    EXPECT_EQ(i18n::fmt("done.ratio", "10 MB", "4 MB", "6 MB"), "10 MB to 4 MB  (6 MB saved)");
    EXPECT_EQ(i18n::fmt("busy.cores", "8"), "8 cores");
    // Text put in for {1} is searched for {2}; every occurrence is replaced.
    EXPECT_EQ(i18n::fmt("done.files", "a{2}b", "X"), "aXb files to X");
    // ... but text put in for a placeholder is not searched for the same one again,
    // nor for an earlier one.
    EXPECT_EQ(i18n::fmt("busy.cores", "{1}{1}"), "{1}{1} cores");
    EXPECT_EQ(i18n::fmt("done.files", "1", "{1}"), "1 files to {1}");
    // Missing arguments fill in empty; surplus ones are ignored.
    EXPECT_EQ(i18n::fmt("done.files", "3"), "3 files to ");
    EXPECT_EQ(i18n::fmt("btn.pack", "x", "y", "z"), "Pack");
    EXPECT_EQ(i18n::fmt("no.such.key {1}", "x"), "no.such.key x");

    i18n::set_language("de");
    std::string ratio = i18n::fmt("done.ratio", "10 MB", "4 MB", "6 MB");
    for (const char* part : {"10 MB", "4 MB", "6 MB"}) EXPECT_NE(ratio.find(part), std::string::npos) << ratio;
    EXPECT_EQ(ratio.find('{'), std::string::npos) << ratio;
}
