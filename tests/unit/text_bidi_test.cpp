// Values inside right-to-left text: a path, a size or a duration set apart
// with isolates keeps its own left-to-right order inside Hebrew or Arabic,
// where without them its slash or unit lands on the wrong side. fmt does the
// isolating in right-to-left languages only.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "draw/text.h"
#include "i18n/i18n.h"

namespace {

// Code point indices of `part` inside `whole` (the first occurrence).
std::vector<int> indices_of(const std::string& whole, const std::string& part) {
    const std::size_t at = whole.find(part);
    std::vector<int> out;
    if (at == std::string::npos) return out;
    int index = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if ((static_cast<unsigned char>(whole[i]) & 0xC0) == 0x80) continue;
        if (i >= at && i < at + part.size()) out.push_back(index);
        ++index;
    }
    return out;
}

// True when the characters of `part` are drawn next to each other, left to
// right in their logical order.
bool reads_left_to_right(const std::string& whole, const std::string& part) {
    const std::vector<int> want = indices_of(whole, part);
    const std::vector<int> order = text::visual_order(whole);
    for (std::size_t v = 0; v + want.size() <= order.size(); ++v)
        if (std::equal(want.begin(), want.end(), order.begin() + static_cast<std::ptrdiff_t>(v))) return true;
    return false;
}

class Bidi : public ::testing::Test {
protected:
    void TearDown() override { i18n::set_language("en"); }
};

TEST_F(Bidi, IsolatedValuesKeepTheirOrderInsideRightToLeftText) {
    i18n::set_language("he");
    const struct {
        const char* key;
        std::string value;
    } cases[] = {
        {"done.time", "3.3 s"},
        {"done.time", "2 min 05 s"},
        {"browse.count", "3333"},
        {"toast.trashed", "12"},
    };
    for (const auto& c : cases) {
        const std::string line = i18n::fmt(c.key, c.value);
        EXPECT_TRUE(reads_left_to_right(line, c.value)) << c.key << ": " << line;
    }
    const std::string path = "/tmp/data";
    const std::string files = i18n::fmt("done.files", "3", path);
    EXPECT_TRUE(reads_left_to_right(files, path)) << files;
    // The fault the isolates mend: pasted in bare, the slash and the unit
    // move to the other end.
    const std::string bare = std::string("הושלם תוך ") + "3.3 s";
    EXPECT_FALSE(reads_left_to_right(bare, "3.3 s"));
    const std::string bare_path = std::string("נשמר אל ") + path;
    EXPECT_FALSE(reads_left_to_right(bare_path, path));
    EXPECT_TRUE(reads_left_to_right(std::string("נשמר אל ") + i18n::isolate(path), path));
    // The line itself still reads right to left: the count (code point 1,
    // after the isolate's opening) stands right of the first Hebrew word
    // (code point 4).
    const std::vector<int> order = text::visual_order(files);
    const auto pos = [&order](int i) { return std::find(order.begin(), order.end(), i) - order.begin(); };
    EXPECT_GT(pos(1), pos(4));
}

TEST_F(Bidi, OnlyRightToLeftLanguagesIsolate) {
    for (const char* lang : {"en", "de", "ja"}) {
        i18n::set_language(lang);
        EXPECT_EQ(i18n::isolate("/tmp/data"), "/tmp/data") << lang;
        EXPECT_EQ(i18n::fmt("done.time", "3.3 s").find("\xE2\x81\xA8"), std::string::npos) << lang;
    }
    i18n::set_language("en");
    EXPECT_EQ(i18n::fmt("done.ratio", "10 MB", "4 MB", "6 MB"), "10 MB to 4 MB  (6 MB saved)");
    for (const char* lang : {"ar", "fa", "he", "ps", "ur"}) {
        i18n::set_language(lang);
        EXPECT_EQ(i18n::isolate("a"), "\xE2\x81\xA8" "a" "\xE2\x81\xA9") << lang;
        EXPECT_EQ(i18n::isolate(""), "") << lang;
    }
}

// The isolates are invisible: they take no room and load no fallback font.
TEST_F(Bidi, IsolatesDrawNothing) {
    if (!text::init()) GTEST_SKIP() << "fonts not available";
    text::set_language("he");
    i18n::set_language("he");
    EXPECT_EQ(text::measure(i18n::isolate("/tmp/data"), 16.f, false), text::measure("/tmp/data", 16.f, false));
    std::string missing;
    EXPECT_TRUE(text::covers(i18n::fmt("done.files", "3", "/tmp/data"), &missing)) << missing;
    text::set_language("en");
}

}  // namespace
