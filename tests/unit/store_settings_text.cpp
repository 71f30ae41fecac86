/*
 * Tests the text form of Settings, where serialize writes each field as one key=value line in a
 * fixed order and parse applies such text over an existing record. Round-trip tests pair the two
 * functions. The acceptance table feeds lines to parse on a default record and compares the whole
 * record, so a rejected line must leave every field at its default.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "store/settings.h"

namespace {

// The exact output of serialize for a default record; a parse of this text also resets a changed
// record to defaults.
const char* const kDefaultText =
    "v=1\nwin_x=-1\nwin_y=-1\nwin_w=-1\nwin_h=-1\nwin_max=0\nsound=1\nsplit=0\npet_x=-1\npet_y=-1\n"
    "xp=0\npet_scale2=1\nfont_pct=100\nsnap_hint_off=0\ntrash_sources=0\nmain_open=0\npet_on_top=1\n"
    "format=0\nstrength=1\ntheme=0\nlanguage=\nlast_dir=\n";

// Moves every field off its default, many to the edge of the ranges the table accepts (win_x
// -100000, win_y 100000, format 7, font_pct 80, xp fifteen nines), and puts spaces, '=' and
// non-ASCII bytes in last_dir, so a field lost or clamped in either direction shows up.
Settings all_changed() {
    Settings s;
    s.win_x = -100000;
    s.win_y = 100000;
    s.win_w = 0;
    s.win_h = 1080;
    s.win_max = true;
    s.format = 7;
    s.strength = 0;
    s.theme = 1;
    s.sound = false;
    s.split = 3;
    s.pet_x = 12;
    s.pet_y = -34;
    s.pet_on_top = false;
    s.font_pct = 80;
    s.pet_scale2 = 10;
    s.xp = 999999999999999ULL;
    s.main_open = true;
    s.trash_sources = true;
    s.snap_hint_off = true;
    s.language = "pt_BR";
    s.last_dir = "/home/anna/Ordner mit = und Ümläut";
    return s;
}

TEST(StoreSettingsText, DefaultsSerializeInFileOrder) {
    EXPECT_EQ(settings::serialize(Settings{}), kDefaultText);
}

TEST(StoreSettingsText, EveryFieldRoundTrips) {
    const Settings want = all_changed();
    const std::string text = settings::serialize(want);
    // The newline on each side makes the match a whole line, so a longer value or a key ending in
    // "win_x" cannot satisfy it.
    EXPECT_NE(text.find("\nwin_x=-100000\n"), std::string::npos);
    EXPECT_NE(text.find("\nxp=999999999999999\n"), std::string::npos);
    Settings got;
    settings::parse(text, &got);
    EXPECT_EQ(got, want);
    // Parsing the defaults' text over a changed record restores every default.
    settings::parse(kDefaultText, &got);
    EXPECT_EQ(got, Settings{});
}

// A newline inside a value would start an extra line such as "xp=5" on reading; serialize writes
// these values empty instead.
TEST(StoreSettingsText, MultiLineValuesAreWrittenEmpty) {
    Settings s = all_changed();
    s.last_dir = "/tmp/a\nxp=5";
    s.language = "de\nxp=7";
    const std::string text = settings::serialize(s);
    EXPECT_NE(text.find("\nlanguage=\nlast_dir=\n"), std::string::npos);
    Settings back;
    settings::parse(text, &back);
    EXPECT_EQ(back.last_dir, "");
    EXPECT_EQ(back.language, "");
    // xp still holds the all_changed value, so neither embedded "xp=" line was taken as a setting.
    EXPECT_EQ(back.xp, s.xp);
}

// One line of file text applied to a fresh record, and what must change.
struct ParseCase {
    // May hold several lines, which parse applies in order.
    const char* text;
    std::function<void(Settings&)> change;  // empty: the line is ignored
};

// Each case starts from a fresh default record. In "win_x=1\nwin_x=2" the later line wins, and in
// "win_x=1\nwin_x=zwei" the rejected second line leaves the first value standing.
TEST(StoreSettingsText, AcceptanceRules) {
    const std::string k16(16, 'a'), k17(17, 'a'), k4095(4095, 'd'), k4096(4096, 'd');
    const ParseCase kCases[] = {
        // signed integers: whole value, strtol syntax, inclusive ranges
        {"win_x=42", [](Settings& s) { s.win_x = 42; }},
        {"win_x= +5", [](Settings& s) { s.win_x = 5; }},
        {"win_x=\t-7", [](Settings& s) { s.win_x = -7; }},
        {"win_x=5x", {}},
        {"win_x=5 ", {}},
        {"win_x=", {}},
        {"win_x=-", {}},
        {"win_x=0x10", {}},
        {"win_x=100001", {}},
        {"win_x=-100000", [](Settings& s) { s.win_x = -100000; }},
        {"win_x=99999999999999999999999", {}},
        {"win_y=100000", [](Settings& s) { s.win_y = 100000; }},
        {"win_w=-2", {}},
        {"win_w=-1", [](Settings& s) { s.win_w = -1; }},
        {"win_w=100000", [](Settings& s) { s.win_w = 100000; }},
        {"win_h=100001", {}},
        {"format=7", [](Settings& s) { s.format = 7; }},
        {"format=8", {}},
        {"strength=2", [](Settings& s) { s.strength = 2; }},
        {"strength=-1", {}},
        {"theme=1", [](Settings& s) { s.theme = 1; }},
        {"theme=2", {}},
        {"split=3", [](Settings& s) { s.split = 3; }},
        {"split=4", {}},
        {"pet_x=-100001", {}},
        {"pet_y=-100000", [](Settings& s) { s.pet_y = -100000; }},
        {"font_pct=79", {}},
        {"font_pct=80", [](Settings& s) { s.font_pct = 80; }},
        {"font_pct=200", [](Settings& s) { s.font_pct = 200; }},
        {"font_pct=201", {}},
        {"pet_scale2=0", {}},
        {"pet_scale2=10", [](Settings& s) { s.pet_scale2 = 10; }},
        {"pet_scale2=11", {}},
        // booleans: 0 or 1 only
        {"win_max=1", [](Settings& s) { s.win_max = true; }},
        {"sound=0", [](Settings& s) { s.sound = false; }},
        {"sound=2", {}},
        {"sound=true", {}},
        {"pet_on_top=0", [](Settings& s) { s.pet_on_top = false; }},
        {"main_open=1", [](Settings& s) { s.main_open = true; }},
        {"trash_sources=1", [](Settings& s) { s.trash_sources = true; }},
        {"snap_hint_off=1", [](Settings& s) { s.snap_hint_off = true; }},
        {"snap_hint_off=", {}},
        // xp: unsigned, at most fifteen nines
        {"xp=999999999999999", [](Settings& s) { s.xp = 999999999999999ULL; }},
        {"xp=1000000000000000", {}},
        {"xp=-1", {}},
        {"xp=-18446744073709551615", {}},
        {"xp=18446744073709551616", {}},
        {"xp= +12", [](Settings& s) { s.xp = 12; }},
        {"xp=12a", {}},
        // strings: length limits in bytes, empty allowed, '=' kept
        {"language=zh_TW", [](Settings& s) { s.language = "zh_TW"; }},
        {"last_dir=/a=b", [](Settings& s) { s.last_dir = "/a=b"; }},
        // line shape
        {"v=1", {}},
        {"v=2", {}},
        {"WIN_X=5", {}},
        {"win_x 5", {}},
        {"unbekannt=1", {}},
        {"=5", {}},
        {"win_x=1\nwin_x=2", [](Settings& s) { s.win_x = 2; }},
        {"win_x=1\nwin_x=zwei", [](Settings& s) { s.win_x = 1; }},
        {"win_x=3\r", {}},
        {"\n\nwin_y=4\n\n", [](Settings& s) { s.win_y = 4; }},
    };
    // The expected record is a default one with `change` applied, so an empty `change` means parse
    // must leave every field at its default.
    auto run = [](const std::string& text, const std::function<void(Settings&)>& change) {
        Settings want;
        if (change) change(want);
        Settings got;
        settings::parse(text, &got);
        // The serialized text of the result is printed so a failure shows every field, not only
        // the one under test.
        EXPECT_EQ(got, want) << "input: " << text << "\ngot:\n" << settings::serialize(got);
    };
    for (const ParseCase& c : kCases) run(c.text, c.change);

    // Length limits, built at run time.
    run("language=" + k16, [&](Settings& s) { s.language = k16; });
    // Seventeen bytes is one over the language limit, so the line is dropped whole rather than cut
    // down.
    run("language=" + k17, {});
    run("last_dir=" + k4095, [&](Settings& s) { s.last_dir = k4095; });
    // 4096 bytes is one over the last_dir limit.
    run("last_dir=" + k4096, {});

    // Empty strings are accepted and clear a value.
    Settings s = all_changed();
    // The final line has no newline after it and is still applied.
    settings::parse("language=\nlast_dir=", &s);
    EXPECT_EQ(s.language, "");
    EXPECT_EQ(s.last_dir, "");
}

}  // namespace
