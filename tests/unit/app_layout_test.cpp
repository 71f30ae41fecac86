// Window geometry rules of the run loop.
#include <gtest/gtest.h>

#include "app/env.h"
#include "app/layout.h"

namespace {

using app::layout::Rect;

TEST(AppLayout, PetSizeFollowsUsableHeightAndStep) {
    struct Case {
        int usable_h;
        int step;
        float size;
    } const cases[] = {
        {1040, 1, 69.f},    // base 171.6: 0.4 x base
        {1040, 5, 172.f},   // full base
        {1040, 10, 300.f},  // 1.75 x base
        {1040, 0, 69.f},    // below the range behaves as step 1
        {1040, 12, 300.f},  // above as step 10
        {400, 5, 110.f},    // base clamped up to 110
        {4000, 5, 520.f},   // and down to 520
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(app::layout::pet_size(c.usable_h, c.step), c.size) << c.usable_h << " step " << c.step;
}

TEST(AppLayout, PetWindowCornerAndResizeKeepTheFeet) {
    const float s = 172.f;  // window 206 x 235
    EXPECT_EQ(app::layout::pet_corner({0, 0, 1920, 1040}, s), (Rect{1920 - 206 - 40, 1040 - 235 - 40, 206, 235}));
    EXPECT_EQ(app::layout::pet_corner({1920, 30, 1280, 690}, s), (Rect{1920 + 1280 - 246, 30 + 690 - 275, 206, 235}));
    // Growing from 172 to 300 (360 x 411): bottom centre stays.
    const Rect r = app::layout::pet_resized(1000, 500, s, 300.f);
    EXPECT_EQ(r, (Rect{1000 + (206 - 360) / 2, 500 + 235 - 411, 360, 411}));
    EXPECT_EQ(r.x + r.w / 2, 1000 + 206 / 2);
    EXPECT_EQ(r.y + r.h, 500 + 235);
}

TEST(AppLayout, MainWindowDefaultSizeAndCentre) {
    const std::vector<Rect> one{{0, 0, 1920, 1080}};
    // 48 x 1920 / 100 = 921; 9 x 921 / 16 + 120 = 638 is raised to 640.
    EXPECT_EQ(app::layout::main_rect(-1, -1, -1, -1, {0, 0, 1920, 1040}, one, true),
              (Rect{(1920 - 921) / 2, (1040 - 640) / 2, 921, 640}));
    // Up to 1877 pixels of usable width: the fixed 900 x 640.
    EXPECT_EQ(app::layout::main_rect(-1, -1, -1, -1, {0, 0, 1877, 1000}, one, true), (Rect{488, 180, 900, 640}));
    EXPECT_EQ(app::layout::main_rect(-1, -1, -1, -1, {0, 0, 1878, 1000}, one, true).w, 901);
    // Wide and low: the height is held to the usable height less 80, centred.
    const Rect wide = app::layout::main_rect(-1, -1, 0, 0, {0, 0, 3840, 1000}, {{0, 0, 3840, 1000}}, true);
    EXPECT_EQ(wide, (Rect{(3840 - 1843) / 2, 40, 1843, 920}));
}

TEST(AppLayout, MainWindowSavedGeometry) {
    const std::vector<Rect> two{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    const Rect usable{0, 0, 1920, 1040};
    // On the second display: kept.
    EXPECT_EQ(app::layout::main_rect(2000, 100, 1000, 700, usable, two, true), (Rect{2000, 100, 1000, 700}));
    // Monitor gone: centred on the primary display, size kept.
    EXPECT_EQ(app::layout::main_rect(2000, 100, 1000, 700, usable, {two[0]}, true), (Rect{460, 170, 1000, 700}));
    // Display list unreadable: centred as well.
    EXPECT_EQ(app::layout::main_rect(10, 10, 1000, 700, usable, two, false), (Rect{460, 170, 1000, 700}));
    // Hanging off its screen's edge (even a little): moved fully onto it,
    // so that its title bar and menu can be reached.
    EXPECT_EQ(app::layout::main_rect(-30, 5, 1000, 700, usable, two, true), (Rect{0, 5, 1000, 700}));
    EXPECT_EQ(app::layout::main_rect(100, -40, 1000, 700, usable, two, true), (Rect{100, 0, 1000, 700}));
    EXPECT_EQ(app::layout::main_rect(2800, 600, 1000, 700, usable, two, true), (Rect{2200, 324, 1000, 700}));
    // Larger than the usable area: clamped.
    EXPECT_EQ(app::layout::main_rect(0, 0, 5000, 3000, usable, two, true), (Rect{0, 0, 1920, 960}));
}

TEST(AppLayout, MainUnitFollowsTheWindowOnlyBetweenFloorAndCeiling) {
    using app::layout::main_ui;
    // The default window keeps the unit it always had.
    EXPECT_NEAR(main_ui(900, 640, 1.f), 900.f / 1280.f, 1e-5f);
    // Half a 1366 x 768 screen: the floor keeps the text legible.
    EXPECT_FLOAT_EQ(main_ui(680, 520, 1.f), 0.6f);
    // A big window does not zoom beyond the ceiling: it shows more instead.
    EXPECT_FLOAT_EQ(main_ui(1550, 950, 1.f), 0.85f);
    EXPECT_FLOAT_EQ(main_ui(3840, 2160, 1.f), 0.85f);
    // Render pixels per window coordinate scale it as a whole.
    EXPECT_NEAR(main_ui(1800, 1280, 2.f), 2.f * 900.f / 1280.f, 1e-5f);
    EXPECT_FLOAT_EQ(main_ui(3100, 1900, 2.f), 1.7f);
    EXPECT_FLOAT_EQ(main_ui(900, 640, 0.f), main_ui(900, 640, 1.f));
    // The smallest window is a half-screen tile of a 1366 x 768 laptop.
    EXPECT_LE(app::layout::kMainMinW, 1366 / 2);
    EXPECT_LE(app::layout::kMainMinH, 768 - 200);
}

TEST(AppLayout, WindowsComeBackOntoTheirScreen) {
    using app::layout::onto_screen;
    // Two screens side by side; the right one is shorter and lower.
    const std::vector<Rect> screens{{0, 0, 1280, 800}, {1280, 200, 1024, 600}};
    struct Case {
        Rect in;
        Rect want;
    } const cases[] = {
        {{100, 100, 900, 640}, {100, 100, 900, 640}},     // on screen: untouched
        {{100, -60, 900, 640}, {100, 0, 900, 640}},       // title bar above the top
        {{600, 500, 900, 640}, {380, 160, 900, 640}},     // off right and bottom
        {{-500, 100, 900, 640}, {0, 100, 900, 640}},      // off the left edge
        {{1400, 100, 900, 640}, {1400, 200, 900, 600}},   // centre on the right screen: its top, its height
        {{1000, 300, 900, 300}, {1280, 300, 900, 300}},   // centre on the right screen: moved wholly onto it
        {{0, 0, 3000, 2000}, {0, 0, 1280, 800}},          // larger than its screen: shrunk
        {{-2000, -2000, 900, 640}, {-2000, -2000, 900, 640}},  // on no screen: left to the caller
    };
    for (const Case& c : cases) {
        const Rect got = onto_screen(c.in, screens);
        EXPECT_EQ(got, c.want) << c.in.x << "," << c.in.y << " " << c.in.w << "x" << c.in.h << " -> " << got.x << ","
                               << got.y << " " << got.w << "x" << got.h;
    }
}

TEST(AppLayout, ToastsStayLongEnoughToBeRead) {
    EXPECT_FLOAT_EQ(app::layout::toast_life("Copied"), 1.6f);
    EXPECT_FLOAT_EQ(app::layout::toast_life(""), 1.6f);
    // Counted in characters, not bytes: 40 Cyrillic letters are 80 bytes.
    std::string cyr;
    for (int i = 0; i < 40; ++i) cyr += "\xd0\x96";
    EXPECT_FLOAT_EQ(app::layout::toast_life(cyr), 2.8f);
    EXPECT_GT(app::layout::toast_life("No file chooser available \xe2\x80\x94 drop the files on the bunny"), 3.f);
}

TEST(AppLayout, FrameOffsetPlausibility) {
    EXPECT_TRUE(app::layout::frame_offset_ok(0, 0));
    EXPECT_TRUE(app::layout::frame_offset_ok(63, 95));
    EXPECT_FALSE(app::layout::frame_offset_ok(64, 10));
    EXPECT_FALSE(app::layout::frame_offset_ok(10, 96));
    EXPECT_FALSE(app::layout::frame_offset_ok(-1, 0));
    EXPECT_FALSE(app::layout::frame_offset_ok(0, -1));
}

TEST(AppLayout, ButtonLookupTakesTheLastRegionDrawn) {
    const std::vector<app::Button> b{{0, 0, 100, 100, 1}, {10, 10, 20, 20, 2}, {10, 10, 20, 20, 0}};
    EXPECT_EQ(app::layout::button_at(b, 15, 15), 2);  // id 0 never wins
    EXPECT_EQ(app::layout::button_at(b, 50, 50), 1);
    EXPECT_EQ(app::layout::button_at(b, 30, 30), 1);  // right and bottom edges are outside the inner region
    EXPECT_EQ(app::layout::button_at(b, 100, 5), 0);
    EXPECT_EQ(app::layout::button_at(b, -1, -1), 0);  // mouse outside the window
}

TEST(AppLayout, BackspaceRemovesWholeCharacters) {
    std::string pw = "a\xC3\xA4\xF0\x9F\x90\x87";  // a, ä, rabbit emoji
    app::layout::pop_utf8(pw);
    EXPECT_EQ(pw, "a\xC3\xA4");
    app::layout::pop_utf8(pw);
    EXPECT_EQ(pw, "a");
    app::layout::pop_utf8(pw);
    app::layout::pop_utf8(pw);
    EXPECT_EQ(pw, "");
}

TEST(AppEnv, SleepAfterAcceptsOnlyPositiveNumbers) {
    EXPECT_FLOAT_EQ(app::parse_sleep_after("5"), 5.f);
    EXPECT_FLOAT_EQ(app::parse_sleep_after("2.5"), 2.5f);
    for (const char* bad : {"0", "-3", "abc", "", "nan", "inf"})
        EXPECT_FLOAT_EQ(app::parse_sleep_after(bad), 120.f) << bad;
    EXPECT_FLOAT_EQ(app::parse_sleep_after(nullptr), 120.f);
}

}  // namespace
