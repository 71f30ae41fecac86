// The main window's scene: the colour ramp, the hammer rhythm and its hit
// effects, the pile, the hearts, the result's detail line, and a layout
// check of every mode on a headless canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <SDL3/SDL.h>
#include <cairo.h>

#include "app/scene.h"
#include "app/state.h"
#include "app/widgets.h"
#include "draw/gpu.h"
#include "draw/text.h"
#include "i18n/i18n.h"
#include "app_side_fixture.h"

namespace {

// The main window of the panel tests, visible, at the minimum window size.
class Scene : public sidetest::AppSide {
protected:
    void SetUp() override {
        AppSide::SetUp();
        if (IsSkipped()) return;
        st().main.visible = true;
        open(900, 640);
    }

    void open(int w, int h) { resize(w, h); }

    // One frame of the main window as the run loop draws it outside Stage and Browse.
    void frame(float dt) {
        app::S->now += dt;
        app::S->dt = dt;
        begin();
        app::draw_backdrop(*app::V, true);
        app::draw_scene(dt);
        app::draw_confetti(dt);
    }
};

bool same(gpu::RGBA a, gpu::RGBA b, float eps) {
    return std::fabs(a.r - b.r) <= eps && std::fabs(a.g - b.g) <= eps && std::fabs(a.b - b.b) <= eps &&
           std::fabs(a.a - b.a) <= eps;
}

TEST(SceneRamp, WrapsAndIsContinuous) {
    const gpu::RGBA teal{0.2f, 0.88f, 0.82f, 1.f};
    EXPECT_TRUE(same(app::spectrum(0.f), teal, 1e-6f));
    EXPECT_TRUE(same(app::spectrum(1.f), teal, 1e-6f));
    EXPECT_TRUE(same(app::spectrum(-2.f), teal, 1e-6f));
    EXPECT_TRUE(same(app::spectrum(0.25f), app::spectrum(3.25f), 1e-5f));
    for (float at : {1.f / 3.f, 2.f / 3.f, 1.f}) {
        EXPECT_TRUE(same(app::spectrum(at - 1e-4f), app::spectrum(at + 1e-4f), 2e-3f)) << at;
    }
    EXPECT_TRUE(same(app::spectrum(1.f / 3.f), {0.58f, 0.4f, 1.f, 1.f}, 1e-4f));
    EXPECT_TRUE(same(app::spectrum(2.f / 3.f), {1.f, 0.38f, 0.66f, 1.f}, 1e-4f));
}

TEST_F(Scene, HitEffectPiecesAndCap) {
    app::S->now = 3.f;
    app::hit_effect(100.f, 200.f, 1.f);
    const auto& hits = app::S->fx.hits;
    ASSERT_EQ(hits.size(), 41u);
    std::vector<int> kinds;
    for (const auto& h : hits) kinds.push_back(h.kind);
    std::vector<int> want = {0, 1};
    want.insert(want.end(), 26, 2);
    want.insert(want.end(), 7, 3);
    want.insert(want.end(), 3, 4);
    want.insert(want.end(), 3, 5);
    EXPECT_EQ(kinds, want);
    for (const auto& h : hits) {
        EXPECT_EQ(h.born, 3.f);
        EXPECT_EQ(h.x, 100.f);
        EXPECT_GT(h.life, 0.f);
        if (h.kind == 2) {
            EXPECT_LT(h.vy, 0.f);  // sparks fly upwards
        }
    }
    EXPECT_EQ(hits[38].angle, 0.f);
    EXPECT_EQ(hits[39].angle, 120.f);
    EXPECT_EQ(hits[40].angle, 240.f);
    EXPECT_EQ(app::S->fx.shake_at, 3.f);

    // 15 blows make 615 pieces: the 15 oldest go.
    app::S->fx.hits.clear();
    for (int i = 0; i < 15; ++i) {
        app::S->now = static_cast<float>(i);
        app::hit_effect(0.f, 0.f, -1.f);
    }
    ASSERT_EQ(hits.size(), 600u);
    EXPECT_EQ(hits.front().born, 0.f);
    EXPECT_EQ(hits.front().kind, 2);
    EXPECT_EQ(hits[26].born, 1.f);  // the first piece of the second blow
    EXPECT_EQ(hits.back().born, 14.f);
    EXPECT_EQ(hits.back().kind, 5);

    // Drawing ages them: all are gone a second and a half later.
    app::S->now = 16.f;
    app::draw_hitfx();
    EXPECT_TRUE(hits.empty());
}

TEST(SceneBeat, EachHopAndBlowFiresOncePerCycle) {
    struct Step {
        float age;
        bool hop, a, b;
    };
    // Cycles are 0.62 s; the blows fall at 0.4 and 0.9 of a cycle.
    const Step steps[] = {
        {0.00f, false, false, false},  // cycle 0 begins without a hop sound
        {0.20f, false, false, false},
        {0.25f, false, true, false},   // u = 0.403
        {0.30f, false, false, false},
        {0.57f, false, false, true},   // u = 0.919
        {0.60f, false, false, false},
        {0.63f, true, false, false},   // cycle 1
        {0.70f, false, false, false},  // u = 0.129
        {1.20f, false, true, true},    // u = 0.935: one frame jumps over both blows
        {1.22f, false, false, false},
        {1.30f, true, false, false},   // cycle 2
    };
    std::int32_t hop = -1, ha = -1, hb = -1;
    for (const Step& s : steps) {
        const app::Beat b = app::hammer_beat(s.age, hop, ha, hb);
        EXPECT_EQ(b.hop, s.hop) << s.age;
        EXPECT_EQ(b.blow_a, s.a) << s.age;
        EXPECT_EQ(b.blow_b, s.b) << s.age;
    }
    // A first frame late in cycle 0 strikes with both ogres, still without a hop.
    hop = ha = hb = -1;
    const app::Beat late = app::hammer_beat(0.6f, hop, ha, hb);
    EXPECT_FALSE(late.hop);
    EXPECT_TRUE(late.blow_a && late.blow_b);
    // The swing peaks at the blow and is at rest half a cycle away.
    EXPECT_FLOAT_EQ(app::ogre_swing(0.4f, 0.4f), 1.f);
    EXPECT_FLOAT_EQ(app::ogre_swing(0.9f, 0.4f), 0.f);
    EXPECT_NEAR(app::ogre_swing(0.02f, 0.9f), 1.f - 0.12f / 0.26f, 1e-5f);  // wraps past the cycle's end
}

TEST_F(Scene, PileTopAndEmptyPile) {
    const float U = app::V->ui;
    app::S->work.pile_count = 0;
    EXPECT_EQ(app::draw_pile(300.f, 500.f, 0.f, 0.f, 1.f), 500.f);
    app::S->work.pile_count = 10;
    EXPECT_NEAR(app::draw_pile(300.f, 500.f, 0.f, 0.f, 1.f), 500.f - 15.f * U - 9.f * 6.5f * U - 10.5f * U, 1e-3f);
    // Hammered flat, the sheets lie closer.
    EXPECT_NEAR(app::draw_pile(300.f, 500.f, 1.f, 0.f, 1.f), 500.f - 15.f * U - 9.f * 1.3f * U - 10.5f * U, 1e-3f);
}

TEST_F(Scene, HeartsOutliveTheDrag) {
    std::vector<app::Heart> list;
    bunny::Input in;
    in.x = 400.f;
    in.y = 600.f;
    in.size = 150.f;
    app::S->now = 1.f;
    app::draw_hearts(list, true, in, 0.f, 0.3f);  // 1.2 hearts' worth
    ASSERT_EQ(list.size(), 1u);
    const float born = list[0].born, life = list[0].life;
    // The drag ends: the heart goes on, no new one comes, whatever the accumulator holds.
    app::S->fx.heart_acc = 5.f;
    for (int i = 0; i < 5; ++i) {
        app::S->now += 0.2f;
        app::draw_hearts(list, false, in, 0.f, 0.2f);
        if (app::S->now - born < life) {
            EXPECT_EQ(list.size(), 1u);
        }
    }
    app::S->now = born + life + 0.01f;
    app::draw_hearts(list, false, in, 0.f, 0.1f);
    EXPECT_TRUE(list.empty());
    // A heart that rose above the top edge goes early.
    app::S->fx.heart_acc = 0.f;
    app::draw_hearts(list, true, in, 0.f, 0.25f);
    ASSERT_EQ(list.size(), 1u);
    app::S->now += 0.1f;
    app::draw_hearts(list, false, in, list[0].y - 0.32f * in.size * 0.05f, 0.f);
    EXPECT_TRUE(list.empty());
}

TEST(SceneDone, DetailLine) {
    i18n::set_language("en");
    EXPECT_EQ(app::saved_bytes(1000, 400), 600u);
    EXPECT_EQ(app::saved_bytes(400, 1000), 0u);
    EXPECT_EQ(app::saved_bytes(0, 0), 0u);
    app::DoneFacts f;
    f.bytes_in = 400;
    f.bytes_out = 1000;  // a packing that grew
    EXPECT_EQ(app::done_detail(f), i18n::fmt("done.ratio", i18n::bytes(400), i18n::bytes(1000), i18n::bytes(0)));
    f.parts = 3;
    EXPECT_EQ(app::done_detail(f), i18n::fmt("done.ratio", i18n::bytes(400), i18n::bytes(1000), i18n::bytes(0)) +
                                       "  ·  " + i18n::fmt("parts.n", "3"));
    f.parts = 1;
    f.bytes_in = 5000000;
    EXPECT_EQ(app::done_detail(f),
              i18n::fmt("done.ratio", i18n::bytes(5000000), i18n::bytes(1000), i18n::bytes(4999000)));
    app::DoneFacts u;
    u.unpack = true;
    u.batch_done = 1;
    u.files = 12;
    u.path = "~/x";
    EXPECT_EQ(app::done_detail(u), i18n::fmt("done.files", "12", "~/x"));
    u.batch_done = 4;
    EXPECT_EQ(app::done_detail(u), i18n::fmt("done.archives", "4"));
}

// Paints into a fresh image the way the drawing layer does.
std::vector<std::uint32_t> paint(void (*fn)(cairo_t*, int, int), int w, int h) {
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surf);
    fn(cr, w, h);
    cairo_destroy(cr);
    cairo_surface_flush(surf);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const int stride = cairo_image_surface_get_stride(surf);
    const unsigned char* data = cairo_image_surface_get_data(surf);
    for (int y = 0; y < h; ++y)
        std::memcpy(&px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)], data + y * stride,
                    static_cast<std::size_t>(w) * 4);
    cairo_surface_destroy(surf);
    return px;
}

// The backdrop is copied without blending, so every pixel must be opaque;
// and it must be the same picture every time it is painted.
TEST(ScenePaint, LandscapeIsOpaqueAndRepeatable) {
    for (const auto& size : {std::pair{900, 640}, std::pair{61, 17}}) {
        const auto a = paint(app::paint_landscape, size.first, size.second);
        EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](std::uint32_t p) { return (p >> 24) == 255; }));
        EXPECT_EQ(a, paint(app::paint_landscape, size.first, size.second));
    }
    // The heart is drawn inside its painting with transparent corners.
    const auto heart = paint(app::paint_heart, 48, 44);
    EXPECT_EQ(heart[0] >> 24, 0u);
    EXPECT_EQ(heart[22 * 48 + 24] >> 24, 255u);
}

// Puts the state into one of the modes the scene draws.
enum class Mode { Idle, Drag, BusyPack, BusyUnpack, DonePack, DoneUnpack, DoneCancelled, Failed };

void enter(Mode m) {
    app::State& s = *app::S;
    s.work.job.reset();
    s.mode = app::Mode::Idle;
    s.drop.over = false;
    s.work.result.cancelled = false;
    s.work.unpack = false;
    s.react_at = s.now - 0.3f;
    const std::string long_path =
        "/home/benutzerin/Dokumente/Ein sehr langer Ordnername mit Umlauten äöü/und noch einer/Archiv des Jahres.tar.zst";
    switch (m) {
        case Mode::Idle:
            break;
        case Mode::Drag:
            s.drop.over = true;
            s.drop.view = app::V;
            s.drop.x = 100.f;
            s.drop.y = 100.f;
            break;
        case Mode::BusyPack:
        case Mode::BusyUnpack:
            s.mode = app::Mode::Busy;
            s.work.job = std::make_unique<app::Job>();
            s.work.job->task.kind = m == Mode::BusyPack ? app::TaskKind::Pack : app::TaskKind::Unpack;
            s.work.job->progress.files = 123456;
            s.work.job->progress.name.set(long_path);
            s.work.started_at = s.now - 2.f;
            s.work.progress_shown = 0.47f;
            s.work.batch_size = 12;
            s.work.queue.resize(3);
            break;
        case Mode::DonePack:
        case Mode::DoneUnpack:
            s.mode = app::Mode::Done;
            s.work.unpack = m == Mode::DoneUnpack;
            s.work.result.path = long_path;
            s.work.result.bytes_in = 123456789012ull;
            s.work.result.bytes_out = 98765432109ull;
            s.work.result.entries = 987654;
            s.work.result.files = 987000;
            s.work.result.parts = {"a.001", "a.002", "a.003"};
            s.work.result.md5 = "0123456789abcdef0123456789abcdef";
            s.work.result.sha256 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
            s.work.batch_seconds = 3725.0;
            s.work.batch_done = 1;
            break;
        case Mode::DoneCancelled:
            s.mode = app::Mode::Done;
            s.work.result.cancelled = true;
            break;
        case Mode::Failed:
            s.mode = app::Mode::Failed;
            s.work.result.error = "err.password";
            break;
    }
}

const char* name_of(Mode m) {
    static const char* const names[] = {"Idle",     "Drag",       "BusyPack",      "BusyUnpack",
                                        "DonePack", "DoneUnpack", "DoneCancelled", "Failed"};
    return names[static_cast<int>(m)];
}

TEST_F(Scene, EveryTextStaysInItsBox) {
    const Mode modes[] = {Mode::Idle,     Mode::Drag,       Mode::BusyPack,      Mode::BusyUnpack,
                          Mode::DonePack, Mode::DoneUnpack, Mode::DoneCancelled, Mode::Failed};
    const int sizes[][2] = {{900, 640}, {1500, 900}};
    for (const auto& size : sizes) {
        open(size[0], size[1]);
        for (const char* lang : {"de", "ar", "ja", "hi"}) {
            language(lang);
            for (float scale : {1.f, 2.f}) {
                gpu::set_text_scale(scale);
                for (Mode m : modes) {
                    enter(m);
                    for (int i = 0; i < 3; ++i) {
                        frame(0.05f);
                        for (const gpu::Stray& s : gpu::strays())
                            ADD_FAILURE() << size[0] << "x" << size[1] << " " << lang << " x" << scale << " "
                                          << name_of(m) << ": \"" << s.text << "\" at " << s.x << "," << s.y << " "
                                          << s.w << "x" << s.h << " outside " << s.bx << "," << s.by << " " << s.bw
                                          << "x" << s.bh;
                    }
                    // The buttons stay inside the zone too.
                    const app::SceneLayout L = app::scene_layout(static_cast<float>(size[0]),
                                                                 static_cast<float>(size[1]), app::V->ui, scale);
                    for (const app::Button& b : app::V->buttons) {
                        EXPECT_GE(b.x, L.zx) << name_of(m) << " " << lang;
                        EXPECT_LE(b.x + b.w, L.zx + L.zw + 0.5f) << name_of(m) << " " << lang;
                    }
                }
            }
        }
    }
}

TEST_F(Scene, JobEndsWithCelebration) {
    enter(Mode::BusyPack);
    app::S->work.job->task.kind = app::TaskKind::Pack;
    app::S->work.job->result.ok = true;
    app::S->work.job->result.parts = {};
    app::S->work.queue.clear();
    app::S->work.started_at = app::S->now - 10.f;
    app::S->work.job->done = true;
    frame(0.02f);
    EXPECT_EQ(app::S->mode, app::Mode::Done);
    EXPECT_EQ(app::S->fx.particles.size(), 80u);
    EXPECT_EQ(app::S->fx.confetti.size(), 140u);
    // The frame that collected the job still showed the packing figure.
    EXPECT_EQ(app::S->scene_input.pose, bunny::kHop);
    frame(0.02f);
    EXPECT_EQ(app::S->scene_input.pose, bunny::kDone);
    // Particles and confetti run out.
    for (int i = 0; i < 120; ++i) frame(0.05f);
    EXPECT_TRUE(app::S->fx.particles.empty());
    EXPECT_TRUE(app::S->fx.confetti.empty());
}


// The landscape is not repainted for every size a resize passes through,
// and the scene's zone card comes with it.
TEST_F(Scene, BackdropWaitsForTheSizeToSettle) {
    auto has = [](const char* key) { return gpu::current()->cache.count(key) == 1; };
    app::S->now = 100.f;
    begin();
    app::draw_backdrop(*app::V, true);
    EXPECT_TRUE(app::zone_in_backdrop());
    EXPECT_TRUE(has("S900x640|bg-zone|100"));
    begin();
    app::draw_backdrop(*app::V, false);
    EXPECT_FALSE(app::zone_in_backdrop());
    EXPECT_TRUE(has("S900x640|bg-landscape"));
    // The window grows: the old painting is stretched until the size has
    // stayed put for a quarter of a second.
    app::V->out_w = 1000;
    for (int i = 0; i < 3; ++i) {
        app::S->now += 0.05f;
        begin();
        app::draw_backdrop(*app::V, true);
    }
    EXPECT_FALSE(has("S1000x640|bg-zone|100"));
    app::S->now += 0.3f;
    begin();
    app::draw_backdrop(*app::V, true);
    EXPECT_TRUE(has("S1000x640|bg-zone|100"));
}

// A long packing scene keeps its effects bounded and still ends in Done.
// What its frames cost is measured by bench/frame_cost.sh, not here.
TEST_F(Scene, LongBusySceneStaysBoundedAndEnds) {
    language("de");
    enter(Mode::BusyPack);
    app::S->work.pile_count = 14;
    for (int i = 0; i < 300; ++i) {
        app::S->work.job->progress.files = i * 7;
        app::S->work.progress_shown = static_cast<float>(i) / 300.f;
        frame(1.f / 60.f);
    }
    EXPECT_LE(app::S->fx.hits.size(), 600u);

    app::S->work.job->result.ok = true;
    app::S->work.queue.clear();
    app::S->work.job->done = true;
    for (int i = 0; i < 60; ++i) frame(1.f / 60.f);
    EXPECT_EQ(app::S->mode, app::Mode::Done);
}

}  // namespace
