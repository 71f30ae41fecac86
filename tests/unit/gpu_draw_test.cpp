// Pixels drawn by the gpu layer on a software renderer: fills, the soft dot,
// premultiplied paintings, sprites and the band strokes.

#include <cmath>

#include "draw/gpu.h"
#include "gpu_fixture.h"

namespace {

using gputest::Canvas;
using gputest::Px;

constexpr float kPi = 3.14159265f;

void fill_painter(cairo_t* cr, int, int, double r, double g, double b, double a) {
    cairo_set_source_rgba(cr, r, g, b, a);
    cairo_paint(cr);
}

TEST_F(Canvas, RectClampsItsColourAndBlendsStraightAlpha) {
    gpu::rect(10, 10, 20, 20, {2.f, -1.f, 0.5f, 7.f});
    Px in = at(15, 15);
    EXPECT_EQ(in.r, 255);
    EXPECT_EQ(in.g, 0);
    EXPECT_NEAR(in.b, 128, 1);
    Px out = at(35, 15);
    EXPECT_EQ(out.r + out.g + out.b, 0);

    // Half-transparent white over blue: straight alpha blending.
    clear(0, 0, 255);
    gpu::rect(0, 0, 10, 10, {1.f, 1.f, 1.f, 0.5f});
    Px p = at(5, 5);
    EXPECT_NEAR(p.r, 128, 2);
    EXPECT_NEAR(p.b, 255, 1);
}

TEST_F(Canvas, VgradRunsFromTopToBottomColour) {
    gpu::vgrad(0, 0, 40, 80, {1.f, 0.f, 0.f, 1.f}, {0.f, 0.f, 1.f, 1.f});
    Px top = at(20, 0);
    Px mid = at(20, 40);
    Px bottom = at(20, 79);
    EXPECT_GT(top.r, 240);
    EXPECT_LT(top.b, 15);
    EXPECT_GT(bottom.b, 240);
    EXPECT_LT(bottom.r, 15);
    EXPECT_NEAR(mid.r, 128, 12);
    EXPECT_NEAR(mid.b, 128, 12);
    int last = 256;
    for (int y = 0; y < 80; y += 4) {
        const int r = at(20, y).r;
        EXPECT_LE(r, last) << "y=" << y;
        last = r;
    }
    EXPECT_EQ(lit(41, 0, kW, kH), 0);
}

TEST_F(Canvas, DotFallsOffFromCentreToRim) {
    ASSERT_NE(ctx_->dot, nullptr);
    gpu::dot(48, 48, 32, {1.f, 1.f, 1.f, 1.f});
    Px centre = at(48, 48);
    EXPECT_GT(centre.g, 235);
    // Between the 0.35 stop (alpha 0.55) and the rim the dot keeps fading.
    int last = 256;
    for (int d = 0; d <= 32; d += 4) {
        const int v = at(48 + d, 48).g;
        EXPECT_LE(v, last) << "d=" << d;
        last = v;
    }
    EXPECT_NEAR(at(48 + 11, 48).g, 140, 20);  // 0.35 of the radius: alpha 0.55
    EXPECT_LT(at(48 + 31, 48).g, 20);
    EXPECT_EQ(lit(0, 0, 16, 16), 0);  // outside its square
    // Round: equal brightness at equal distances along both axes (pixel
    // centres sit half a pixel right of and below the integer coordinates).
    EXPECT_NEAR(at(48 + 16, 48).g, at(48, 48 - 17).g, 3);
    EXPECT_NEAR(at(48 + 16, 48).g, at(48 - 17, 48).g, 3);
}

TEST_F(Canvas, DotTintsAndSkipsInvisibleCases) {
    gpu::dot(20, 20, 10, {1.f, 0.f, 0.f, 1.f});
    Px p = at(20, 20);
    EXPECT_GT(p.r, 230);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);

    gpu::dot(60, 60, 10, {1.f, 1.f, 1.f, 0.003f});
    gpu::dot(60, 60, 0.f, {1.f, 1.f, 1.f, 1.f});
    gpu::dot(60, 60, -5.f, {1.f, 1.f, 1.f, 1.f});
    EXPECT_EQ(lit(45, 45, 75, 75), 0);
}

TEST_F(Canvas, PaintingsArePremultipliedAndBlendOver) {
    clear(0, 0, 255);
    auto red_half = [](cairo_t* cr, int w, int h) { fill_painter(cr, w, h, 1, 0, 0, 0.5); };
    gpu::shape("red-half", 20, 20, red_half, 0, 0, 1.f, 0.f);
    // Premultiplied source over blue: (128, 0, 127); straight blending of the
    // same bytes would halve the red again.
    Px p = at(10, 10);
    EXPECT_NEAR(p.r, 128, 2);
    EXPECT_EQ(p.g, 0);
    EXPECT_NEAR(p.b, 127, 2);

    // The draw alpha scales colour and coverage alike.
    gpu::shape("red-half", 20, 20, red_half, 40, 0, 0.5f, 0.f);
    Px q = at(50, 10);
    EXPECT_NEAR(q.r, 64, 3);
    EXPECT_NEAR(q.b, 191, 3);

    // Opaque colours arrive unchanged.
    auto teal = [](cairo_t* cr, int w, int h) { fill_painter(cr, w, h, 0.2, 0.4, 0.6, 1); };
    gpu::shape("teal", 10, 10, teal, 0, 40, 1.f, 0.f);
    Px t = at(5, 45);
    EXPECT_EQ(t.r, 51);
    EXPECT_EQ(t.g, 102);
    EXPECT_EQ(t.b, 153);
}

TEST_F(Canvas, ShapeRotatesAboutItsCentre) {
    auto green = [](cairo_t* cr, int w, int h) { fill_painter(cr, w, h, 0, 1, 0, 1); };
    // A 40 x 6 bar centred at (48, 48), turned upright.
    gpu::shape("bar", 40, 6, green, 28, 45, 1.f, 90.f);
    EXPECT_GT(at(48, 32).g, 200);
    EXPECT_GT(at(48, 64).g, 200);
    EXPECT_EQ(at(34, 48).g, 0);
    EXPECT_EQ(at(62, 48).g, 0);
}

TEST_F(Canvas, SpriteScalesAroundItsAnchor) {
    auto green = [](cairo_t* cr, int w, int h) { fill_painter(cr, w, h, 0, 1, 0, 1); };
    // 8 x 8 painting drawn 20 x 10 with its bottom centre at (40, 40):
    // covers x 30..50, y 30..40.
    gpu::sprite("sq", 8, 8, green, 40, 40, 20, 10, 0.f, 0.5f, 1.f, 1.f);
    EXPECT_GT(at(40, 35).g, 200);
    EXPECT_GT(at(31, 31).g, 200);
    EXPECT_GT(at(48, 38).g, 200);
    EXPECT_EQ(at(40, 42).g, 0);
    EXPECT_EQ(at(27, 35).g, 0);
    EXPECT_EQ(at(53, 35).g, 0);
    EXPECT_EQ(at(40, 27).g, 0);

    // Rotating by 90 degrees about the anchor swings it to the right of (70, 70).
    gpu::sprite("sq", 8, 8, green, 70, 70, 20, 10, 90.f, 0.5f, 1.f, 1.f);
    EXPECT_GT(at(75, 70).g, 200);
    EXPECT_EQ(at(65, 70).g, 0);
}

TEST_F(Canvas, SpriteSkipsTinyOrInvisibleDrawsWithoutPainting) {
    int painted = 0;
    auto count = [&](cairo_t*, int, int) { ++painted; };
    gpu::sprite("t", 8, 8, count, 40, 40, 0.5f, 10, 0.f, 0.5f, 0.5f, 1.f);
    gpu::sprite("t", 8, 8, count, 40, 40, 10, 0.5f, 0.f, 0.5f, 0.5f, 1.f);
    gpu::sprite("t", 8, 8, count, 40, 40, 10, 10, 0.f, 0.5f, 0.5f, 0.003f);
    gpu::sprite("t", 0, 8, count, 40, 40, 10, 10, 0.f, 0.5f, 0.5f, 1.f);
    gpu::shape("t", 8, -1, count, 40, 40, 1.f, 0.f);
    EXPECT_EQ(painted, 0);
    EXPECT_TRUE(ctx_->cache.empty());
    gpu::sprite("t", 8, 8, count, 40, 40, 0.6f, 0.6f, 0.f, 0.5f, 0.5f, 0.004f);
    EXPECT_EQ(painted, 1);
}

TEST_F(Canvas, PolylineStrokesWithItsWidth) {
    const float xy[] = {10, 40, 50, 40, 50, 80};
    gpu::polyline(xy, 3, 6.f, {1.f, 1.f, 0.f, 1.f});
    // Six pixels wide around y = 40 (the far end leans into the corner: no joins).
    for (int y = 37; y <= 42; ++y) EXPECT_GT(at(12, y).r, 200) << y;
    for (int y = 38; y <= 41; ++y) EXPECT_GT(at(30, y).r, 200) << y;
    EXPECT_EQ(at(30, 44).r, 0);
    EXPECT_EQ(at(30, 35).r, 0);
    EXPECT_GT(at(50, 70).r, 200);
    EXPECT_EQ(at(56, 70).r, 0);
    EXPECT_EQ(at(5, 40).r, 0);  // no caps

    // One point, or none, draws nothing; coincident points do not break it.
    clear(0, 0, 0);
    gpu::polyline(xy, 1, 6.f, {1.f, 1.f, 1.f, 1.f});
    gpu::polyline(nullptr, 3, 6.f, {1.f, 1.f, 1.f, 1.f});
    EXPECT_EQ(lit(0, 0, kW, kH), 0);
    const float same[] = {20, 20, 20, 20, 20, 20, 60, 20};
    gpu::polyline(same, 4, 4.f, {1.f, 1.f, 1.f, 1.f});
    EXPECT_GT(at(50, 20).r, 200);
}

TEST_F(Canvas, ArcStartsUpAndTurnsClockwiseWithItsColours) {
    auto ramp = [](float t) { return gpu::RGBA{1.f - t, 0.f, t, 1.f}; };
    // Half a turn from the top, clockwise: the right half of the circle.
    gpu::arc(48, 48, 30, 4.f, 0.f, kPi, ramp);
    Px top = at(48, 18);
    Px right = at(78, 48);
    Px bottom = at(48, 77);
    EXPECT_GT(top.r, 200);
    EXPECT_LT(top.b, 60);
    EXPECT_GT(right.r + right.b, 200);
    EXPECT_NEAR(right.r, right.b, 40);
    EXPECT_GT(bottom.b, 200);
    EXPECT_LT(bottom.r, 60);
    EXPECT_EQ(lit(10, 30, 30, 66), 0);  // left side untouched

    clear(0, 0, 0);
    gpu::arc(48, 48, 30, 4.f, 1.f, 1.f, ramp);
    gpu::arc(48, 48, 30, 4.f, 2.f, 1.f, ramp);
    EXPECT_EQ(lit(0, 0, kW, kH), 0);
}

TEST_F(Canvas, DashedRoundRectDrawsDashesOnTheOutlineOnly) {
    auto white = [](float) { return gpu::RGBA{1.f, 1.f, 1.f, 1.f}; };
    gpu::dashed_round_rect(10, 10, 76, 76, 8, 2.f, 6, 6, 0, white);
    int on_top = 0;
    int off_top = 0;
    for (int x = 20; x < 76; ++x) (at(x, 10).r > 128 ? on_top : off_top)++;
    EXPECT_GT(on_top, 10);
    EXPECT_GT(off_top, 10);
    EXPECT_EQ(lit(14, 14, 82, 82), 0);  // the inside stays empty
    EXPECT_EQ(lit(0, 0, kW, 7), 0);

    // No dash length: nothing.
    clear(0, 0, 0);
    gpu::dashed_round_rect(10, 10, 76, 76, 8, 2.f, 0, 0, 0, white);
    EXPECT_EQ(lit(0, 0, kW, kH), 0);
}

}  // namespace
