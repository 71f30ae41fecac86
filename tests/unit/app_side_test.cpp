// The side panel drawn headless: every text stays inside its card, every
// button inside the window, the footer buttons apart, in many languages,
// text sizes and window sizes; and the list state the run loop relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/panel.h"
#include "app/side.h"
#include "app/side_internal.h"
#include "app/widgets.h"
#include "app_side_fixture.h"

namespace {

class AppSideDraw : public sidetest::AppSide {
protected:
    void SetUp() override {
        AppSide::SetUp();
        if (IsSkipped()) return;
        files_ = std::make_unique<testutil::TempDir>();
        testutil::write(*files_ / "notes.txt", "hello");
        std::filesystem::create_directory(*files_ / "Fotos vom Sommerurlaub an der Ostsee 2024");
        testutil::write(*files_ / (std::string(120, 'x') + ".bin"), std::string(5000, 'y'));
    }

    void stage(bool with_files) {
        st().mode = app::Mode::Stage;
        st().staged.clear();
        if (with_files)
            st().staged = {*files_ / "notes.txt", *files_ / "Fotos vom Sommerurlaub an der Ostsee 2024",
                           *files_ / (std::string(120, 'x') + ".bin"), *files_ / "gone.txt"};
    }

    // An encrypted split set with a long listing, scrolled past its end.
    void browse_big() {
        st().mode = app::Mode::Browse;
        st().browse.path = *files_ / "Ein sehr langer Archivname fuer den Test der Titelzeile.7z.001";
        st().browse.parts = {st().browse.path, *files_ / "x.7z.002", *files_ / "x.7z.003"};
        st().browse.loaded = true;
        packer::Listing& L = st().browse.listing;
        L = packer::Listing{};
        L.ok = true;
        L.format_label = "7z";
        for (int i = 0; i < 5000; ++i) {
            const bool dir = i % 7 == 0;
            L.entries.push_back({"ordner-" + std::to_string(i / 7) + "/" + (dir ? "" : std::string(i % 90, 'n')) +
                                     "datei-" + std::to_string(i) + (dir ? "/" : ".txt"),
                                 static_cast<std::uint64_t>(i) * 123457u, dir, i % 3 == 0});
            (dir ? L.folders : L.files) += 1;
        }
        L.files += 7000;  // more than were listed
        L.truncated = true;
        L.encrypted = true;
        L.total_bytes = 987654321012ull;
        st().browse.md5 = "d41d8cd98f00b204e9800998ecf8427e";
        st().browse.selection = {L.entries[4999].name, L.entries[12].name};
        st().password.text = std::string(40, 'p');
        st().password.focus = true;
        st().browse.list.pos = 1e9f;
    }

    // Draws one frame of the panel and checks it; returns the registered buttons.
    std::vector<app::Button> draw(bool browse, const std::string& what) {
        begin();
        app::draw_side(browse);
        for (const gpu::Stray& s : gpu::strays())
            ADD_FAILURE() << what << ": \"" << s.text << "\" at " << s.x << "," << s.y << " " << s.w << "x" << s.h
                          << " outside " << s.bx << "," << s.by << " " << s.bw << "x" << s.bh;
        const app::View& v = st().main;
        std::vector<app::Button> footer;
        for (const app::Button& b : v.buttons) {
            EXPECT_GE(b.x, 0.f) << what << " id " << b.id;
            EXPECT_GE(b.y, 0.f) << what << " id " << b.id;
            EXPECT_LE(b.x + b.w, static_cast<float>(v.out_w) + 0.01f) << what << " id " << b.id;
            EXPECT_LE(b.y + b.h, static_cast<float>(v.out_h) + 0.01f) << what << " id " << b.id;
            EXPECT_GT(b.w, 0.f) << what << " id " << b.id;
            if (b.id == 4 || b.id == 5 || b.id == 6 || b.id == 7 || b.id == 12 || b.id == 16) footer.push_back(b);
        }
        for (std::size_t i = 0; i < footer.size(); ++i)
            for (std::size_t j = i + 1; j < footer.size(); ++j) {
                const app::Button &a = footer[i], &b = footer[j];
                const bool apart = a.x + a.w <= b.x + 0.01f || b.x + b.w <= a.x + 0.01f;
                EXPECT_TRUE(apart) << what << ": buttons " << a.id << " and " << b.id << " overlap";
            }
        return v.buttons;
    }

    static bool has(const std::vector<app::Button>& b, int id) {
        return std::any_of(b.begin(), b.end(), [id](const app::Button& x) { return x.id == id; });
    }

    std::unique_ptr<testutil::TempDir> files_;
};

TEST_F(AppSideDraw, EverythingStaysInside) {
    const struct {
        int w, h;
    } sizes[] = {{900, 640}, {1280, 820}, {1920, 1080}, {2400, 700}, {900, 1400}};
    for (const char* lang : {"de", "ar", "ja", "hi", "ml"}) {
        language(lang);
        for (float scale : {0.8f, 1.f, 2.f}) {
            gpu::set_text_scale(scale);
            for (const auto& sz : sizes) {
                resize(sz.w, sz.h);
                const std::string what = std::string(lang) + " " + std::to_string(scale) + " " +
                                         std::to_string(sz.w) + "x" + std::to_string(sz.h);
                stage(true);
                // Scrolled to its end where the card scrolls (big text).
                st().card.pos = 1e9f;
                std::vector<app::Button> b = draw(false, what + " stage");
                EXPECT_TRUE(has(b, 7) && has(b, 16) && has(b, 6) && has(b, 8)) << what;
                browse_big();
                b = draw(true, what + " browse");
                EXPECT_TRUE(has(b, 4) && has(b, 5) && has(b, 12) && has(b, 6) && has(b, 15) && has(b, 13)) << what;
                // Scrolled to the end: the last entry's row is there.
                EXPECT_TRUE(has(b, 200000 + 4999)) << what;
            }
        }
    }
}

TEST_F(AppSideDraw, EveryLanguageAtTheSmallestHeightAndLargestText) {
    gpu::set_text_scale(2.f);
    // The smallest main window, the default one, and a wide one whose unit
    // follows the height.
    for (const auto& [w, h] : {std::pair{680, 520}, std::pair{900, 640}, std::pair{2400, 520}}) {
        resize(w, h);
        for (int i = 0; i < i18n::count(); ++i) {
            language(i18n::code_at(i));
            const std::string what = std::string(i18n::code_at(i)) + " " + std::to_string(w);
            stage(true);
            draw(false, what + " stage");
            browse_big();
            draw(true, what + " browse");
            // The states a listing passes through.
            st().browse.loaded = false;
            draw(true, what + " loading");
            st().browse.loaded = true;
            st().browse.listing.ok = false;
            st().browse.error = "err.password";
            draw(true, what + " failed");
        }
    }
}

TEST_F(AppSideDraw, ListStateForTheRunLoop) {
    browse_big();
    const std::vector<app::Button> b = draw(true, "browse");
    const app::State& s = st();
    const float u = s.main.ui;
    EXPECT_FLOAT_EQ(s.browse.list.pos, s.browse.list.max);
    EXPECT_FLOAT_EQ(s.browse.list.max, static_cast<float>(5000 - s.browse.list.rows_visible));
    EXPECT_GT(s.browse.list.rows_visible, 3);
    EXPECT_NEAR(s.browse.bar.thumb_y + s.browse.bar.thumb_h, s.browse.bar.track_y + s.browse.bar.track_h, 0.01f);
    EXPECT_NEAR(s.browse.bar.thumb_h, 30.f * u, 0.01f);
    // The scrollbar region is the track; rows leave it free.
    const auto bar = std::find_if(b.begin(), b.end(), [](const app::Button& x) { return x.id == 17; });
    ASSERT_NE(bar, b.end());
    EXPECT_FLOAT_EQ(bar->y, s.browse.bar.track_y);
    EXPECT_FLOAT_EQ(bar->h, s.browse.bar.track_h);
    for (const app::Button& r : b)
        if (r.id >= 200000) {
            EXPECT_LE(r.x + r.w, bar->x + 0.01f);
            EXPECT_GE(r.y, s.browse.bar.track_y - 0.01f);
            EXPECT_LE(r.y + r.h, s.browse.bar.track_y + s.browse.bar.track_h + 0.01f);
        }
    // Home: the first rows.
    st().browse.list.pos = 0.f;
    EXPECT_TRUE(has(draw(true, "top"), 200000));

    // A short stage has no scrollbar; its rows take no clicks.
    stage(true);
    const std::vector<app::Button> sb = draw(false, "stage");
    EXPECT_FLOAT_EQ(s.browse.list.max, 0.f);
    EXPECT_FLOAT_EQ(s.browse.bar.track_h, 0.f);
    EXPECT_FALSE(has(sb, 17));
    for (const app::Button& r : sb) EXPECT_LT(r.id, 200000);
}

TEST_F(AppSideDraw, DisabledButtonsRegisterNothing) {
    stage(false);
    st().settings.format = 1;  // 7z: no password
    std::vector<app::Button> b = draw(false, "empty stage");
    EXPECT_FALSE(has(b, 7));
    EXPECT_FALSE(has(b, 16));
    EXPECT_FALSE(has(b, 8));
    EXPECT_TRUE(has(b, 6));
    EXPECT_TRUE(has(b, 101));
    // A listing still loading: no extraction, no rows, no join for a single archive.
    st().mode = app::Mode::Browse;
    st().browse.path = *files_ / "a.zip";
    st().browse.loaded = false;
    b = draw(true, "loading");
    for (int id : {4, 5, 12, 13, 15, 17}) EXPECT_FALSE(has(b, id)) << id;
    EXPECT_TRUE(has(b, 6));
}

// A bigger window shows more of the listing and more of each name rather
// than the same rows drawn larger.
TEST_F(AppSideDraw, BiggerWindowShowsMoreRowsAndLongerNames) {
    struct Seen {
        int rows;
        float row_w;
    };
    auto look = [this](int w, int h) {
        resize(w, h);
        browse_big();
        st().browse.list.pos = 0.f;
        const std::vector<app::Button> b = draw(true, std::to_string(w) + "x" + std::to_string(h));
        Seen s{st().browse.list.rows_visible, 0.f};
        for (const app::Button& r : b)
            if (r.id >= 200000) s.row_w = std::max(s.row_w, r.w);
        return s;
    };
    const Seen small = look(680, 520), normal = look(900, 640), big = look(1550, 950);
    EXPECT_GE(small.rows, 8);
    EXPECT_GT(normal.rows, small.rows);
    EXPECT_GE(big.rows, normal.rows * 13 / 10) << normal.rows << " -> " << big.rows;
    EXPECT_GE(big.row_w, normal.row_w * 1.6f) << normal.row_w << " -> " << big.row_w;
}

// Text at 200 % in the smallest window: nothing is dropped. The stage keeps
// its list, and every chip, the password field and the footer can be reached
// by scrolling the card; what is scrolled away takes no clicks.
TEST_F(AppSideDraw, BigTextInTheSmallestWindowScrollsTheCard) {
    gpu::set_text_scale(2.f);
    for (const char* lang : {"en", "ar", "de", "ml"}) {
        language(lang);
        resize(680, 520);
        stage(true);
        st().card.pos = 0.f;
        std::vector<app::Button> b = draw(false, std::string(lang) + " top");
        const app::State& s = st();
        ASSERT_GT(s.card.max, 0.f) << lang;
        EXPECT_GE(s.card.list_h, app::side::row_h() - 0.01f) << lang << ": the staged list is gone";
        EXPECT_GE(s.browse.list.rows_visible, 3) << lang;
        std::set<int> seen;
        const app::View& v = st().main;
        const float top = app::panel::side_cards(static_cast<float>(v.out_w), static_cast<float>(v.out_h), v.ui, 2.f)
                              .right.y + 6.f * v.ui - 0.01f;
        for (float at = 0.f;; at += 20.f) {
            st().card.pos = std::min(at, s.card.max);
            b = draw(false, std::string(lang) + " at " + std::to_string(at));
            for (const app::Button& x : b) {
                seen.insert(x.id);
                if (x.id >= 100 && x.id < 400) {
                    EXPECT_GE(x.y, top) << lang << " chip " << x.id << " above the card";
                }
            }
            if (at >= s.card.max) break;
        }
        for (int id : {100, 101, 102, 103, 104, 105, 106, 107, 200, 201, 202, 300, 301, 302, 303, 8, 7, 16, 6})
            EXPECT_TRUE(seen.count(id)) << lang << ": id " << id << " never reachable";
    }
    // The browse view of a long encrypted listing scrolls the same way.
    language("en");
    browse_big();
    const std::vector<app::Button> b = draw(true, "browse");
    EXPECT_TRUE(has(b, 200000 + 4999));
    EXPECT_GE(st().browse.list.rows_visible, 3);
    // And when everything fits, nothing scrolls.
    gpu::set_text_scale(1.f);
    resize(900, 640);
    stage(true);
    st().card.pos = 50.f;
    draw(false, "fits");
    EXPECT_FLOAT_EQ(st().card.max, 0.f);
    EXPECT_FLOAT_EQ(st().card.pos, 0.f);
}

}  // namespace
