// The menus, the overlays and the experience levels: the level curve, the
// menu table inside and outside a snap, the settings window's clamps, word
// wrapping, the licence lines, the bar's numbers, and the modal rule (nothing
// under an open overlay takes a click).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/click.h"
#include "app/layout.h"
#include "app/menus.h"
#include "app/side.h"
#include "app/tasks.h"
#include "app/widgets.h"
#include "app/xp_bar.h"
#include "app_side_fixture.h"
#include "draw/text_probe.h"
#include "i18n/i18n.h"
#include "store/settings.h"

namespace {

using sidetest::AppSide;

TEST(XpLevel, CurveAtItsStepsAndTop) {
    struct Case {
        std::uint64_t xp;
        int level;
    } const cases[] = {
        {0, 1},         {49, 1},           {50, 2},         {149, 2},       {150, 3},
        {2249, 9},      {2250, 10},        {15073799, 776}, {15073800, 777}, {249992500049ull, 99998},
        {249992500050ull, 99999}, {std::numeric_limits<std::uint64_t>::max(), 99999},
    };
    for (const Case& c : cases) EXPECT_EQ(xp::level_of(c.xp), c.level) << c.xp;
    // Every threshold up to level 3000 is exact on both sides.
    for (std::uint64_t n = 2; n <= 3000; ++n) {
        const std::uint64_t at = 25 * n * (n - 1);
        ASSERT_EQ(xp::level_of(at), static_cast<int>(n)) << at;
        ASSERT_EQ(xp::level_of(at - 1), static_cast<int>(n - 1)) << at - 1;
    }
}

TEST(XpLevel, BarText) {
    EXPECT_EQ(app::xp_text(0), "0 / 50 XP");
    EXPECT_EQ(app::xp_text(1234), "184 / 350 XP");
    EXPECT_EQ(app::xp_text(std::numeric_limits<std::uint64_t>::max()), "18 446 744 073 709 551 615 XP  ·  MAX");
    EXPECT_EQ(app::group_digits(1234567), "1 234 567");
    EXPECT_EQ(app::group_digits(123), "123");
    EXPECT_EQ(app::group_digits(1000), "1 000");
}

std::vector<std::int32_t> ids_of(const app::MenuDef& m) {
    std::vector<std::int32_t> out;
    for (const auto& item : m.items) out.push_back(item.first);
    return out;
}

TEST(Menus, TableWithAndWithoutSnap) {
    const auto plain = app::menus_for(false);
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_STREQ(plain[0].title, "menu.file");
    EXPECT_EQ(ids_of(plain[0]), (std::vector<std::int32_t>{1, 2, 0, 13, 0, 3, 4}));
    EXPECT_EQ(ids_of(plain[1]), (std::vector<std::int32_t>{12, 0, 5, 6, 0, 7, 8}));
    EXPECT_EQ(ids_of(plain[2]), (std::vector<std::int32_t>{9, 10}));
    const auto snap = app::menus_for(true);
    EXPECT_EQ(ids_of(snap[1]), (std::vector<std::int32_t>{12, 14, 0, 5, 6, 0, 7, 8}));
    EXPECT_STREQ(snap[1].items[1].second, "menu.snap");
    for (const auto& m : snap)
        for (const auto& [id, key] : m.items) EXPECT_EQ(id == 0, std::string(key).empty()) << id;
    // Inside a sandbox only the file-manager menus and the trash are out of reach.
    for (std::int32_t id = 1; id <= 14; ++id) {
        EXPECT_EQ(app::menu_item_disabled(id, true), id == 8 || id == 13) << id;
        EXPECT_FALSE(app::menu_item_disabled(id, false)) << id;
    }
}

TEST(Menus, SettingsClamps) {
    struct Case {
        std::int32_t in, pet, font;
    } const cases[] = {{-5, 1, 80}, {0, 1, 80}, {1, 1, 80}, {10, 10, 80}, {11, 10, 80},
                       {50, 10, 80}, {120, 10, 120}, {200, 10, 200}, {250, 10, 200}};
    for (const Case& c : cases) {
        EXPECT_EQ(app::clamp_pet_scale(c.in), c.pet) << c.in;
        EXPECT_EQ(app::clamp_font_pct(c.in), c.font) << c.in;
    }
}

TEST(OverlayText, LicenceLines) {
    using V = std::vector<std::string>;
    EXPECT_EQ(app::licence_lines_of("a\r\nb\r\n"), app::licence_lines_of("a\nb\n"));
    EXPECT_EQ(app::licence_lines_of("a\n\nb"), (V{"a", "", "b"}));
    EXPECT_EQ(app::licence_lines_of("x\ty\n"), (V{"x y"}));
    EXPECT_EQ(app::licence_lines_of(""), V{});
    EXPECT_EQ(app::licence_lines_of("\n"), (V{""}));
}

using MenusDrawn = AppSide;

TEST_F(MenusDrawn, WrapKeepsWordsAndWidth) {
    const float px = 14.f;
    const float w = static_cast<float>(std::max(gpu::text_w("alpha beta", px, false),
                                                gpu::text_w("gamma delta", px, false))) + 1.f;
    using V = std::vector<std::string>;
    EXPECT_EQ(app::wrap("alpha beta gamma delta", px, w), (V{"alpha beta", "gamma delta"}));
    EXPECT_EQ(app::wrap("", px, w), V{});
    // A word wider than the line stays whole on its own line.
    EXPECT_EQ(app::wrap("Donaudampfschifffahrtsgesellschaft x", px, 20.f),
              (V{"Donaudampfschifffahrtsgesellschaft", "x"}));
    EXPECT_EQ(app::wrap("nospaces", px, 1.f), (V{"nospaces"}));
    // Consecutive spaces make empty words, kept inside the line.
    EXPECT_EQ(app::wrap("a  b", px, 1000.f), (V{"a  b"}));
    // Text without spaces is broken between ideographs when it must fit.
    const auto lines = app::wrap_to_fit("ドラッグ＆ドロップでパックと解凍。", 14.f, 60.f, false);
    ASSERT_GT(lines.size(), 1u);
    for (const auto& l : lines) EXPECT_LE(gpu::text_w(l, 14.f, false), 60) << l;
}

// Draws one main-window frame's worth of the content under the overlay
// layer (the stage's buttons), then the bars and the overlay.
void draw_frame() {
    app::draw_side(false);
    app::draw_xp_bar(0.016f);
    app::draw_menu_bar();
    app::draw_overlay();
    app::draw_menu_dropdown();
}

TEST_F(MenusDrawn, OverlayTakesEveryClick) {
    st().mode = app::Mode::Stage;
    st().staged = {"/tmp/some-folder"};
    begin();
    draw_frame();
    const auto under = st().main.buttons;
    auto find = [&](std::int32_t id) {
        for (const auto& b : under)
            if (b.id == id) return b;
        ADD_FAILURE() << "no button " << id;
        return app::Button{};
    };
    const app::Button pack = find(7);
    find(40);
    EXPECT_TRUE(app::button_enabled(7));

    app::open_overlay(app::Overlay::About);
    begin();
    draw_frame();
    const auto& over = st().main.buttons;
    for (const auto& b : over) EXPECT_TRUE(b.id == 6 || b.id == 70) << b.id;
    // Where Pack lies beneath, nothing answers; clicking its id directly is refused too.
    EXPECT_EQ(app::layout::button_at(over, pack.x + pack.w / 2, pack.y + pack.h / 2), 0);
    EXPECT_FALSE(app::button_enabled(7));
    EXPECT_FALSE(app::button_enabled(40));
    app::click(7);
    EXPECT_EQ(st().mode, app::Mode::Stage);
    EXPECT_EQ(st().staged.size(), 1u);
    EXPECT_EQ(st().overlay.shown, app::Overlay::About);
    // The overlay's own Licences button opens the licences; Close shuts them.
    app::click(70);
    EXPECT_EQ(st().overlay.shown, app::Overlay::Licences);
    app::click(6);
    EXPECT_EQ(st().overlay.shown, app::Overlay::None);
    EXPECT_TRUE(app::button_enabled(7));
}

TEST_F(MenusDrawn, PickerChoosesAndTextsStayInside) {
    st().settings.xp = 1234;
    resize(900, 640);  // the smallest main window
    for (float scale : {0.8f, 1.f, 2.f}) {
        gpu::set_text_scale(scale);
        for (const char* lang : {"de", "ar", "ja", "my", "ml"}) {
            language(lang);
            for (int ov = 1; ov <= 4; ++ov) {
                st().overlay.ask_path = "/tmp/ein sehr langer Archivname mit vielen Woertern darin.tar.zst";
                app::open_overlay(static_cast<app::Overlay>(ov));
                begin();
                draw_frame();
                EXPECT_TRUE(gpu::strays().empty())
                    << lang << " " << scale << " overlay " << ov << ": " << gpu::strays().front().text;
            }
            st().overlay.shown = app::Overlay::None;
            for (int m = 0; m < 3; ++m) {
                st().menu_open = m;
                begin();
                draw_frame();
                EXPECT_TRUE(gpu::strays().empty()) << lang << " " << scale << " menu " << m << ": "
                                                   << gpu::strays().front().text;
            }
            st().menu_open = -1;
        }
    }
    gpu::set_text_scale(1.f);
    language("en");
    // Entry 0 is the system language: chosen, it stores an empty setting.
    st().settings.language = "de";
    app::open_overlay(app::Overlay::Language);
    begin();
    draw_frame();
    EXPECT_TRUE(app::button_enabled(1000));
    app::click(1000);
    EXPECT_EQ(st().overlay.shown, app::Overlay::None);
    EXPECT_EQ(st().settings.language, "");
    Settings saved;
    settings::load(&saved);
    EXPECT_EQ(saved.language, "");
}

TEST_F(MenusDrawn, PickerGrid) {
    // 1280 x 820 at scale 1: a 980u panel has five columns; 84 entries.
    resize(1280, 820);
    app::open_overlay(app::Overlay::Language);
    draw_frame();
    int entries = 0, first_row = 0;
    float top = -1.f;
    for (const auto& b : st().main.buttons) {
        if (b.id < 1000) continue;
        ++entries;
        if (top < 0.f) top = b.y;
        if (b.y == top) ++first_row;
    }
    EXPECT_EQ(first_row, 5);
    EXPECT_GT(entries, 20);
    EXPECT_EQ(i18n::count() + 1, 84);
    // Scrolled past the end, the view stops at the last row (17 rows of 5).
    st().overlay.list.pos = 1000.f;
    begin();
    draw_frame();
    EXPECT_FLOAT_EQ(st().overlay.list.pos, st().overlay.list.max);
    bool last = false;
    for (const auto& b : st().main.buttons) last = last || b.id == 1083;
    EXPECT_TRUE(last);
}

}  // namespace

// Switching the language at run time takes the new script's fonts at once:
// every menu title and the Settings item shape without a missing glyph.
TEST_F(MenusDrawn, LanguageSwitchBringsTheScriptsFonts) {
    for (const char* code : {"ja", "ar", "hi", "th", "am", "ko", "he"}) {
        app::set_ui_language(code);
        ASSERT_EQ(i18n::language(), code);
        for (const char* key : {"menu.file", "menu.view", "menu.help", "menu.settings"}) {
            const std::string t = i18n::T(key);
            const text::probe::Line line = text::probe::layout(t, 14.f, false);
            ASSERT_FALSE(line.glyphs.empty()) << code << " " << key;
            for (const text::probe::Placed& g : line.glyphs)
                EXPECT_NE(g.glyph, 0u) << code << " " << key << ": \"" << t << "\" in " << g.face;
        }
        begin();
        draw_frame();
        EXPECT_TRUE(gpu::strays().empty()) << code;
    }
    app::set_ui_language("");
    EXPECT_EQ(st().settings.language, "");
}
