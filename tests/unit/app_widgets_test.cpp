// The panel's helpers: fitted text, chip rows and their predicted height,
// the list window and scrollbar, the two cards, the footer row, the folder
// link, and the dispatcher behind the buttons.
#include <gtest/gtest.h>

#include <cmath>

#include "app/click.h"
#include "app/dialogs.h"
#include "app/panel.h"
#include "app/widgets.h"
#include "app_side_fixture.h"
#include "store/logger.h"
#include "store/settings.h"

namespace {

using sidetest::AppSide;

// --- pure arithmetic -------------------------------------------------------

TEST(AppPanelMath, CardsFollowTheWindow) {
    // 0.27 of a 1000 px window is below the 300 u cap.
    app::panel::Cards c = app::panel::side_cards(1000.f, 820.f, 1.f, 1.f);
    EXPECT_FLOAT_EQ(c.left.w, 270.f);
    EXPECT_FLOAT_EQ(c.left.x, 20.f);
    EXPECT_FLOAT_EQ(c.left.y, 54.f);
    EXPECT_FLOAT_EQ(c.left.h, 820.f - 48.f - 54.f);
    EXPECT_FLOAT_EQ(c.right.x, 20.f + 270.f + 14.f);
    EXPECT_FLOAT_EQ(c.right.x + c.right.w, 1000.f - 20.f);
    // Wide windows cap the left card; a large text lowers the top and raises the bottom.
    c = app::panel::side_cards(2560.f, 1640.f, 2.f, 1.f);
    EXPECT_FLOAT_EQ(c.left.w, 600.f);
    c = app::panel::side_cards(1280.f, 820.f, 1.f, 2.f);
    EXPECT_FLOAT_EQ(c.left.y, 16.f + 38.f * 1.6f);
    EXPECT_FLOAT_EQ(c.left.y + c.left.h, 820.f - 14.f - 34.f * 1.6f);
}

TEST(AppPanelMath, ListWindowAndThumb) {
    const float R = 28.f, list_h = 10.f * R + 5.f;
    struct Case {
        int n;
        float scroll;
        int rows;
        float scroll_max, clamped;
        int first;
    } const cases[] = {
        {30, 0.f, 10, 20.f, 0.f, 0},   {30, 25.f, 10, 20.f, 20.f, 20}, {30, -3.f, 10, 20.f, 0.f, 0},
        {30, 7.6f, 10, 20.f, 7.6f, 7}, {10, 4.f, 10, 0.f, 0.f, 0},     {0, 1.f, 10, 0.f, 0.f, 0},
        {30, NAN, 10, 20.f, 0.f, 0},
    };
    for (const Case& c : cases) {
        const app::panel::ListView v = app::panel::list_view(c.n, list_h, R, c.scroll, 30.f);
        EXPECT_EQ(v.rows_visible, c.rows) << c.n << " " << c.scroll;
        EXPECT_FLOAT_EQ(v.scroll_max, c.scroll_max) << c.n;
        EXPECT_FLOAT_EQ(v.scroll, c.clamped) << c.n << " " << c.scroll;
        EXPECT_EQ(v.first, c.first) << c.n << " " << c.scroll;
        EXPECT_EQ(v.bar, c.scroll_max > 0.f);
    }
    // A third of the track for 30 rows with room for 10; the end of the track at the end.
    app::panel::ListView v = app::panel::list_view(30, list_h, R, 20.f, 30.f);
    EXPECT_FLOAT_EQ(v.thumb_h, list_h / 3.f);
    EXPECT_FLOAT_EQ(v.thumb_y + v.thumb_h, list_h);
    // Never shorter than the minimum, however long the list.
    v = app::panel::list_view(5000, list_h, R, 0.f, 30.f);
    EXPECT_FLOAT_EQ(v.thumb_h, 30.f);
    EXPECT_FLOAT_EQ(v.thumb_y, 0.f);
    // Less room than one row still shows one.
    EXPECT_EQ(app::panel::list_view(3, 5.f, R, 0.f, 30.f).rows_visible, 1);
}

TEST(AppPanelMath, ChipGridAndFooterRow) {
    // Four 100 px chips with 7 px gaps: 421 px hold all four, 420 only three.
    EXPECT_EQ(app::panel::chip_grid(4, 74.f, 26.f, 56.f, 421.f, 7.f).per_line, 4);
    app::panel::ChipGrid g = app::panel::chip_grid(4, 74.f, 26.f, 56.f, 420.f, 7.f);
    EXPECT_EQ(g.per_line, 3);
    EXPECT_EQ(g.lines, 2);
    EXPECT_FLOAT_EQ(g.w, 100.f);
    EXPECT_FLOAT_EQ(app::panel::chip_grid(2, 10.f, 26.f, 84.f, 500.f, 7.f).w, 84.f);
    // A label wider than the line gets a chip as wide as the line, one per line.
    g = app::panel::chip_grid(3, 900.f, 26.f, 56.f, 300.f, 7.f);
    EXPECT_FLOAT_EQ(g.w, 300.f);
    EXPECT_EQ(g.lines, 3);

    std::vector<app::panel::Slot> s = app::panel::footer_row({120.f, 150.f, 100.f}, 0.f, 1000.f, 10.f);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_FLOAT_EQ(s[0].x, 880.f);
    EXPECT_FLOAT_EQ(s[1].x, 720.f);
    EXPECT_FLOAT_EQ(s[2].x, 610.f);
    // Too wide together: they shrink but keep their gaps and stay in bounds.
    s = app::panel::footer_row({300.f, 300.f, 300.f}, 100.f, 600.f, 10.f);
    EXPECT_NEAR(s[2].x, 100.f, 1e-3);
    for (std::size_t i = 1; i < s.size(); ++i) EXPECT_NEAR(s[i].x + s[i].w + 10.f, s[i - 1].x, 1e-3);
}

TEST(AppPanelMath, FolderLinkIsPercentEncoded) {
    EXPECT_EQ(app::panel::file_url("/home/a b/\xC3\x84~x_y-z.q"), "file:///home/a%20b/%C3%84~x_y-z.q");
    EXPECT_EQ(app::panel::file_url("/t/100%#?&+"), "file:///t/100%25%23%3F%26%2B");
}

TEST(AppPanelMath, SpectrumIsAClosedRamp) {
    auto near = [](gpu::RGBA a, gpu::RGBA b) {
        return std::fabs(a.r - b.r) < 1e-3f && std::fabs(a.g - b.g) < 1e-3f && std::fabs(a.b - b.b) < 1e-3f;
    };
    EXPECT_TRUE(near(app::spectrum(0.f), app::spectrum(1.f)));
    EXPECT_TRUE(near(app::spectrum(0.f), {0.2f, 0.88f, 0.82f, 1.f}));
    EXPECT_TRUE(near(app::spectrum(-2.f / 3.f), {0.58f, 0.4f, 1.f, 1.f}));
    for (float k : {1.f / 3.f, 2.f / 3.f}) EXPECT_TRUE(near(app::spectrum(k - 1e-4f), app::spectrum(k + 1e-4f))) << k;
}

// --- text that has to fit ----------------------------------------------------

TEST_F(AppSide, FitShortensInTheMiddle) {
    const float px = 14.f;
    const std::string name = "abcdefghWijklmnopq";  // 18 characters, a wide one in the middle
    const std::string first = "abcdefgh…ijklmnopq", second = "abcdefgh…jklmnopq";
    ASSERT_GT(gpu::text_w(name, px, false), gpu::text_w(first, px, false));
    const float w1 = static_cast<float>(gpu::text_w(first, px, false));
    EXPECT_EQ(app::fit(name, px, w1, false), first);
    EXPECT_EQ(app::fit(name, px, w1 - 1.f, false), second);
    EXPECT_EQ(app::fit(name, px, static_cast<float>(gpu::text_w(name, px, false)), false), name);
    const float ell = static_cast<float>(gpu::text_w("…", px, false));
    EXPECT_EQ(app::fit("abcd", px, ell + 1.f, false), "…");
    EXPECT_EQ(app::fit(name, px, ell + 1.f, false), "…");
    // Room for nothing at all: no text rather than one that spills.
    EXPECT_EQ(app::fit(name, px, ell - 1.f, false), "");
    // Characters are never cut in half, and the result always fits.
    const std::string cyr = "Привет мир это длинное имя файла.txt";
    for (float w : {40.f, 80.f, 120.f}) {
        const std::string f = app::fit(cyr, px, w, true);
        EXPECT_LE(gpu::text_w(f, px, true), w);
        for (std::size_t i = 0; i + 1 < f.size(); ++i)
            if ((static_cast<unsigned char>(f[i]) & 0xE0) == 0xC0) {
                EXPECT_EQ(static_cast<unsigned char>(f[i + 1]) & 0xC0, 0x80);
            }
        EXPECT_NE(static_cast<unsigned char>(f.back()) & 0xE0, 0xC0);
    }
}

TEST_F(AppSide, ChipRowsKeepThePredictedHeight) {
    const std::vector<std::vector<std::string>> lists = {app::format_labels(), app::strength_labels(),
                                                         app::split_labels()};
    for (float scale : {0.8f, 1.f, 2.f})
        for (float avail : {90.f, 240.f, 420.f, 800.f}) {
            gpu::set_text_scale(scale);
            for (const auto& labels : lists) {
                begin();
                const float y = 50.f;
                const app::ChipEnd end = app::chip_row("label.format", static_cast<int>(labels.size()), labels, 1, 100,
                                                       20.f, y, 56.f, avail);
                EXPECT_NEAR(end.bottom - y, app::chip_block_h(labels, 56.f, avail), 0.01f)
                    << scale << " " << avail << " " << labels.front();
                const auto& b = st().main.buttons;
                ASSERT_EQ(b.size(), labels.size());
                for (const app::Button& chip : b) {
                    EXPECT_GE(chip.x, 20.f - 0.01f);
                    EXPECT_LE(chip.x + chip.w, 20.f + avail + 0.01f) << scale << " " << avail;
                }
            }
        }
}

// --- the dispatcher ----------------------------------------------------------

TEST_F(AppSide, ChipsSetTheSettingAndSaveIt) {
    st().mode = app::Mode::Stage;
    st().staged = {"/x"};
    struct Case {
        int id;
        int Settings::*field;
        int want;
    } const cases[] = {
        {101, &Settings::format, 1}, {107, &Settings::format, 7}, {100, &Settings::format, 0},
        {202, &Settings::strength, 2}, {200, &Settings::strength, 0}, {303, &Settings::split, 3},
        {301, &Settings::split, 1},
    };
    for (const Case& c : cases) {
        st().menu_open = 1;
        app::click(c.id);
        EXPECT_EQ(st().settings.*c.field, c.want) << c.id;
        EXPECT_EQ(st().menu_open, -1) << c.id;
        Settings saved;
        settings::load(&saved);
        EXPECT_EQ(saved.*c.field, c.want) << c.id;
    }
    // A menu title toggles its own menu and switches from another.
    st().menu_open = 1;
    app::click(41);
    EXPECT_EQ(st().menu_open, -1);
    app::click(41);
    EXPECT_EQ(st().menu_open, 1);
    app::click(40);
    EXPECT_EQ(st().menu_open, 0);
}

TEST_F(AppSide, RowsToggleTheSelection) {
    st().mode = app::Mode::Browse;
    st().browse.path = "/a.zip";
    st().browse.loaded = true;
    st().browse.listing.ok = true;
    for (const char* n : {"a", "b/", "b/c"}) st().browse.listing.entries.push_back({n, 1, false, false});
    using V = std::vector<std::string>;
    app::click(200001);
    EXPECT_EQ(st().browse.selection, (V{"b/"}));
    app::click(200000);
    EXPECT_EQ(st().browse.selection, (V{"b/", "a"}));  // appended
    app::click(200001);
    EXPECT_EQ(st().browse.selection, (V{"a"}));
    app::click(200003);  // past the end
    EXPECT_EQ(st().browse.selection, (V{"a"}));
    EXPECT_TRUE(app::button_enabled(15));
    app::click(15);
    EXPECT_TRUE(st().browse.selection.empty());
    EXPECT_FALSE(app::button_enabled(15));
    // Rows of a listing that failed or is still loading do nothing.
    st().browse.listing.ok = false;
    app::click(200000);
    EXPECT_TRUE(st().browse.selection.empty());
}

TEST_F(AppSide, DisabledActionsAreRefused) {
    // Pack and Save as with an empty stage.
    st().mode = app::Mode::Stage;
    EXPECT_FALSE(app::button_enabled(7));
    EXPECT_FALSE(app::button_enabled(16));
    app::click(7);
    app::click(16);
    EXPECT_EQ(st().work.job, nullptr);
    EXPECT_EQ(st().dialog.kind, app::DialogKind::None);
    EXPECT_EQ(st().mode, app::Mode::Stage);
    st().staged = {"/x"};
    EXPECT_TRUE(app::button_enabled(7));
    st().settings.format = 1;  // 7z takes no password
    EXPECT_FALSE(app::button_enabled(8));
    st().settings.format = 0;
    EXPECT_TRUE(app::button_enabled(8));

    // Extract before the listing is there, and after it failed.
    st().mode = app::Mode::Browse;
    st().browse.path = "/nowhere/a.zip";
    for (bool loaded : {false, true}) {
        st().browse.loaded = loaded;
        st().browse.listing.ok = false;
        st().browse.error = loaded ? "err.damaged" : "";
        EXPECT_FALSE(app::button_enabled(4)) << loaded;
        EXPECT_FALSE(app::button_enabled(5)) << loaded;
        app::click(4);
        app::click(5);
        EXPECT_EQ(st().work.job, nullptr);
        EXPECT_TRUE(st().work.queue.empty());
        EXPECT_EQ(st().dialog.kind, app::DialogKind::None);
        EXPECT_EQ(st().browse.error, loaded ? "err.damaged" : "");
    }
    // A listing that wants a password: Extract here lists again once one is typed.
    st().browse.error = "err.password";
    EXPECT_FALSE(app::button_enabled(4));
    st().password.text = "pw";
    EXPECT_TRUE(app::button_enabled(4));
    EXPECT_FALSE(app::button_enabled(5));
    EXPECT_TRUE(app::button_enabled(8));
    // Join only for a split set.
    EXPECT_FALSE(app::button_enabled(12));
    st().browse.parts = {"/nowhere/a.zip.001", "/nowhere/a.zip.002"};
    EXPECT_TRUE(app::button_enabled(12));
}

TEST_F(AppSide, BackAndCloseClearThePanel) {
    for (int id : {3, 6}) {
        st().mode = app::Mode::Stage;
        st().staged = {"/x", "/y"};
        st().password.text = "secret";
        st().browse.path = "/a.zip";
        st().browse.selection = {"a"};
        st().now = 5.f + static_cast<float>(id);
        app::click(id);
        EXPECT_EQ(st().mode, app::Mode::Idle) << id;
        EXPECT_TRUE(st().staged.empty());
        EXPECT_TRUE(st().password.text.empty());
        EXPECT_TRUE(st().browse.path.empty());
        EXPECT_TRUE(st().browse.selection.empty());
        EXPECT_FALSE(st().password.focus);
        EXPECT_FLOAT_EQ(st().react_at, st().now);
    }
    // With an overlay, Close only closes it.
    st().mode = app::Mode::Stage;
    st().staged = {"/x"};
    // The overlay's list scrolls on its own; the panel's list keeps its place.
    st().overlay.shown = app::Overlay::Licences;
    st().browse.list.pos = 4.f;
    st().overlay.list.pos = 7.f;
    app::click(6);
    EXPECT_EQ(st().overlay.shown, app::Overlay::None);
    EXPECT_FLOAT_EQ(st().overlay.list.pos, 0.f);
    EXPECT_FLOAT_EQ(st().browse.list.pos, 4.f);
    EXPECT_EQ(st().mode, app::Mode::Stage);
}

TEST_F(AppSide, CopyAndShowInFolder) {
    st().mode = app::Mode::Done;
    st().work.result.md5 = "d41d8cd98f00b204e9800998ecf8427e";
    st().now = 3.f;
    app::click(13);
    EXPECT_FLOAT_EQ(st().toast_at, 3.f);
    EXPECT_FALSE(st().toast.empty());
    // Nothing to copy: no toast.
    st().toast_at = -10.f;
    app::click(14);
    EXPECT_FLOAT_EQ(st().toast_at, -10.f);
    // Show in folder only logs with HOKI_NO_BROWSER (set by the fixture).
    EXPECT_FALSE(app::button_enabled(2));
    st().work.result.path = "/tmp/no such/a.zip";
    EXPECT_TRUE(app::button_enabled(2));
    app::click(2);
    const std::vector<std::string> log = logger::tail(1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Oeffnen (unterdrueckt): file:///tmp/no%20such"), std::string::npos) << log[0];
    EXPECT_EQ(log[0].find("a.zip"), std::string::npos) << log[0];  // not a folder: the one holding it
}

}  // namespace
