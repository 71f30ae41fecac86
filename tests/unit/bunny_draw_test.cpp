// The figure and its props drawn through the real drawing layer on a
// software renderer: parts land where the figure stands, every pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include <SDL3/SDL.h>

#include "draw/bunny.h"
#include "draw/gpu.h"
#include "soft_canvas.h"

namespace {

// Where the ink of a picture is: bounding box of pixels with alpha > 16, and
// their count and mean x.
struct Ink {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    long count = 0;
    double mean_x = 0;
};

class BunnyDraw : public ::testing::Test {
protected:
    static constexpr int kW = 480;
    static constexpr int kH = 400;

    void SetUp() override {
        ASSERT_TRUE(canvas_.open(kW, kH)) << SDL_GetError();
        surf_ = canvas_.surface();
        ren_ = canvas_.renderer();
        ctx_ = canvas_.ctx();
        gpu::begin_frame();
        clear();
    }
    void TearDown() override { canvas_.close(); }

    void clear() {
        SDL_SetRenderDrawColor(ren_, 0, 0, 0, 0);
        SDL_RenderClear(ren_);
    }

    int alpha(int x, int y) {
        const auto* row = static_cast<const uint8_t*>(surf_->pixels) + y * surf_->pitch;
        return static_cast<int>(reinterpret_cast<const uint32_t*>(row)[x] >> 24);
    }

    Ink ink(int x0 = 0, int y0 = 0, int x1 = kW, int y1 = kH) {
        SDL_FlushRenderer(ren_);
        Ink k;
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (alpha(x, y) > 16) {
                    k.x0 = std::min(k.x0, x);
                    k.x1 = std::max(k.x1, x);
                    k.y0 = std::min(k.y0, y);
                    k.y1 = std::max(k.y1, y);
                    ++k.count;
                    sum += x;
                }
        if (k.count) k.mean_x = sum / k.count;
        return k;
    }

    bool cached(const std::string& key) { return ctx_->cache.count(key) > 0; }

    testutil::SoftCanvas canvas_;
    // The canvas's handles, under the names the tests use.
    SDL_Surface* surf_ = nullptr;
    SDL_Renderer* ren_ = nullptr;
    gpu::Ctx* ctx_ = nullptr;
};

constexpr float kX = 240.f, kY = 360.f, kS = 200.f;

bunny::Input figure(int pose) {
    bunny::Input in;
    in.t = 1.f;
    in.phase = 0.6f;
    in.x = kX;
    in.y = kY;
    in.size = kS;
    in.look = false;
    in.pose = pose;
    in.shadow = false;
    return in;
}

}  // namespace

TEST_F(BunnyDraw, EveryPoseStaysOnItsSpot) {
    struct Case {
        int pose;
        float phase;
        float hop;
        float squash;
        bool grounded;
    };
    const Case cases[] = {{0, 0.6f, -1, 0, false}, {1, 0.6f, -1, 0, false}, {2, 0.6f, -1, 0, false},
                          {3, 0.6f, -1, 0, false}, {4, 0.4f, -1, 0, false}, {4, 0.4f, -1, 0, true},
                          {4, 2.0f, -1, 0, false}, {5, 0.6f, -1, 0, false}, {6, 0.6f, -1, 0, false},
                          {7, 0.6f, 0, 1, false},  {7, 0.6f, 30, 0, false}, {8, 0.2f, -1, 0, false},
                          {8, 2.0f, -1, 0, false}, {42, 0.6f, -1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("pose " + std::to_string(c.pose) + " phase " + std::to_string(c.phase));
        clear();
        bunny::Input in = figure(c.pose);
        in.phase = c.phase;
        in.hop = c.hop;
        in.squash = c.squash;
        in.grounded = c.grounded;
        bunny::draw(in);
        const Ink k = ink();
        const float lift = c.pose == 4 && !c.grounded && c.phase < 0.8f ? 0.3f * kS : c.hop > 0 ? c.hop : 0.f;
        // A whole figure: about 0.7 S wide and 1.34 S tall, centred on x.
        EXPECT_GT(k.count, 0.25 * kS * kS);
        EXPECT_NEAR(k.mean_x, kX, 0.08 * kS);
        EXPECT_GE(k.x0, kX - 0.62f * kS);
        EXPECT_LE(k.x1, kX + 0.62f * kS);
        EXPECT_GE(k.y0, kY - lift - 1.5f * kS);
        // The feet stand on y (raised by the lift).
        EXPECT_NEAR(k.y1, kY - lift, 0.04 * kS);
    }
}

TEST_F(BunnyDraw, BoxShadowAndLabel) {
    bunny::Input in = figure(0);
    in.size = 160.f;
    in.x = 160.f;
    in.box = true;
    in.shadow = true;
    in.label = "ZIP";
    bunny::draw(in);
    float mx = 0, my = 0;
    bunny::bag_mouth(in, &mx, &my);
    // The box stands on the ground right of the bunny, around its mouth point.
    // (Looked at above the shadow.)
    const Ink box = ink(static_cast<int>(in.x + 0.45f * in.size), 0, kW, static_cast<int>(kY - 0.1f * in.size));
    EXPECT_GT(box.count, 0.1 * 0.5 * in.size * 0.5 * in.size);
    EXPECT_NEAR(box.mean_x, mx, 0.05 * in.size);
    EXPECT_GE(box.y0, my - 0.25f * in.size);
    EXPECT_TRUE(cached("S80x80|b-box"));
    EXPECT_FALSE(cached("S80x80|b-box-open"));
    EXPECT_TRUE(cached("S200x26|b-shadow"));

    in.pose = 1;  // hover opens the box: a second painting
    bunny::draw(in);
    EXPECT_TRUE(cached("S80x80|b-box-open"));
}

TEST_F(BunnyDraw, PartsAreCachedOncePerSize) {
    bunny::Input in = figure(0);
    bunny::draw(in);
    for (const char* key : {"S48x24|b-foot", "S132x116|b-body", "S36x104|b-ear", "S124x104|b-head",
                            "S18x22|b-eye", "S38x18|b-whisk-l", "S38x18|b-whisk-r", "S13x10|b-nose",
                            "S22x9|b-mouth", "S26x48|b-paw"})
        EXPECT_TRUE(cached(key)) << key;
    const size_t n = ctx_->cache.size();
    in.t = 7.3f;  // another moment of the same pose paints nothing new
    bunny::draw(in);
    EXPECT_EQ(ctx_->cache.size(), n);

    // A tiny figure still paints its smallest parts at 2 x 2.
    in.size = 4.f;
    bunny::draw(in);
    EXPECT_TRUE(cached("S2x2|b-eye"));
    EXPECT_TRUE(cached("S2x2|b-nose"));
}

TEST_F(BunnyDraw, OgreStrikesForward) {
    // Facing right: at swing 1 the hammer lies right of the ogre, in front of it.
    const float S = 160.f, x = 160.f, y = 380.f;
    bunny::draw_ogre(x, y, S, 1, 1.f, 0.f);
    const Ink right = ink(static_cast<int>(x + 0.5f * S), 0, kW, kH);
    EXPECT_GT(right.count, 0.02 * S * S);
    EXPECT_EQ(ink(0, 0, static_cast<int>(x - 0.5f * S), kH).count, 0);

    // Facing left, mirrored.
    clear();
    bunny::draw_ogre(320.f, y, S, -1, 1.f, 0.f);
    EXPECT_GT(ink(0, 0, static_cast<int>(320.f - 0.5f * S), kH).count, 0.02 * S * S);
    EXPECT_EQ(ink(static_cast<int>(320.f + 0.5f * S), 0, kW, kH).count, 0);

    // Raised at swing 0: the hammer head is above the ogre's head.
    clear();
    bunny::draw_ogre(x, y, S, 1, 0.f, 0.f);
    EXPECT_LT(ink().y0, y - 1.1f * S);
}

TEST_F(BunnyDraw, PropsLandCentred) {
    bunny::draw_doc(100.f, 100.f, 80.f, 0.f, 1.f);
    Ink k = ink(0, 0, 200, 200);
    EXPECT_NEAR((k.x0 + k.x1) / 2.0, 100.0, 2.0);
    EXPECT_NEAR(k.y1 - k.y0, 80 * 0.88, 4.0);

    clear();
    bunny::draw_star(100.f, 100.f, 40.f, 0.f, 1.f);
    k = ink(0, 0, 200, 200);
    EXPECT_NEAR((k.x0 + k.x1) / 2.0, 100.0, 2.0);
    EXPECT_NEAR(k.y0, 100 - 0.96 * 40, 3.0);  // the first point straight up

    clear();
    bunny::draw_parcel(240.f, 300.f, 120.f, "", 1.f, 0.f);
    k = ink();
    EXPECT_NEAR(k.y1, 300, 3.0);  // standing on y
    EXPECT_NEAR((k.x0 + k.x1) / 2.0, 240.0, 2.0);

    // Fixed painting sizes, scaled by the renderer.
    bunny::draw_z(50.f, 50.f, 30.f, 0.f, 1.f);
    bunny::draw_sheet(50.f, 50.f, 90.f, 20.f, 0.f, 1.f);
    EXPECT_TRUE(cached("S64x80|doc"));
    EXPECT_TRUE(cached("S64x64|star"));
    EXPECT_TRUE(cached("S64x64|zzz"));
    EXPECT_TRUE(cached("S120x120|parcel"));
}

TEST_F(BunnyDraw, LevelBadgeWidth) {
    // 1.05 size + text + 0.45 size, whatever the text scale.
    const float w = bunny::draw_level(10.f, 50.f, 20.f, 12, 1.f);
    EXPECT_FLOAT_EQ(w, 30.f + gpu::text_w("12", 12.4f, true));
    gpu::set_text_scale(2.f);
    const float w2 = bunny::draw_level(10.f, 50.f, 20.f, 12, 1.f);
    gpu::set_text_scale(1.f);
    EXPECT_NEAR(w2, w, 1.f);
}
