// Geometry behind the strokes: arc samples, the rounded outline, dash layout
// and the band mask.

#include <cmath>
#include <vector>

#include "draw/gpu.h"
#include "draw/gpu_internal.h"
#include "gpu_fixture.h"

namespace {

using gputest::Canvas;
namespace d = gpu::detail;

constexpr float kPi = 3.14159265f;

float dist(SDL_FPoint a, SDL_FPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(GpuGeometry, ArcSamplesStartUpTurnClockwiseAndNeverFewerThanNine) {
    EXPECT_TRUE(d::arc_points(0, 0, 10, 1.f, 1.f).empty());
    EXPECT_TRUE(d::arc_points(0, 0, 10, 2.f, 1.f).empty());
    EXPECT_EQ(d::arc_points(0, 0, 1, 0.f, 0.1f).size(), 9u);
    EXPECT_EQ(d::arc_points(0, 0, 300, 0.f, kPi).size(), 315u);  // trunc(pi * 300 / 3) + 1

    const auto q = d::arc_points(50, 50, 20, 0.f, kPi / 2);
    EXPECT_NEAR(q.front().x, 50, 1e-3);
    EXPECT_NEAR(q.front().y, 30, 1e-3);  // angle 0 points up
    EXPECT_NEAR(q.back().x, 70, 1e-3);   // a quarter turn later: right
    EXPECT_NEAR(q.back().y, 50, 1e-3);
    for (const auto& p : q) EXPECT_NEAR(dist(p, {50, 50}), 20, 1e-3);
}

TEST(GpuGeometry, OutlineClampsTheRadiusAndRunsClockwise) {
    // Radius 100 on a 40 x 20 box becomes 10; six steps per corner.
    const auto pts = d::round_rect_outline(0, 0, 40, 20, 100);
    // 4 corners of 7 points, no inner points on the 0-long sides, 5 on each 20-long side.
    ASSERT_EQ(pts.size(), 38u);
    EXPECT_NEAR(pts[0].x, 30, 1e-4);
    EXPECT_NEAR(pts[0].y, 0, 1e-4);
    EXPECT_NEAR(pts[6].x, 40, 1e-4);
    EXPECT_NEAR(pts[6].y, 10, 1e-4);
    float area = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const auto& a = pts[i];
        const auto& b = pts[(i + 1) % pts.size()];
        area += a.x * b.y - b.x * a.y;
        EXPECT_GE(a.x, -1e-4);
        EXPECT_LE(a.x, 40 + 1e-4);
        EXPECT_GE(a.y, -1e-4);
        EXPECT_LE(a.y, 20 + 1e-4);
        EXPECT_LT(dist(a, b), 4.f);  // dense enough everywhere
    }
    EXPECT_GT(area, 0.f);  // clockwise with y pointing down

    // Larger radii sample their corners more finely: s = trunc(r / 2).
    EXPECT_EQ(d::round_rect_outline(0, 0, 40, 40, 20).size(), 4u * 11u);
    // Edges shorter than 6 pixels get no inner points; a negative radius is square.
    const auto sq = d::round_rect_outline(0, 0, 5, 5, -3);
    EXPECT_EQ(sq.size(), 4u * 7u);
    EXPECT_NEAR(sq[0].x, 5, 1e-4);
    EXPECT_NEAR(sq[0].y, 0, 1e-4);
}

TEST(GpuGeometry, DashesFitAWholeNumberOfPeriods) {
    const auto pts = d::round_rect_outline(0, 0, 100, 60, 10);
    float total = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) total += dist(pts[i], pts[(i + 1) % pts.size()]);

    d::DashLayout dl;
    ASSERT_TRUE(d::dash_layout(pts, 7, 5, 0, dl));
    const float periods = std::round(total / 12.f);
    EXPECT_NEAR(dl.stretch * 12.f * periods, total, 1e-2);
    EXPECT_FLOAT_EQ(dl.pos[0], 0.f);
    for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_GT(dl.pos[i], dl.pos[i - 1]);
    EXPECT_LT(dl.pos.back(), 1.f);
    EXPECT_TRUE(dl.on[0]);

    // Marching by one period gives the same dashes; by the dash length, others.
    d::DashLayout same, shifted;
    ASSERT_TRUE(d::dash_layout(pts, 7, 5, 12, same));
    ASSERT_TRUE(d::dash_layout(pts, 7, 5, 7, shifted));
    EXPECT_EQ(same.on, dl.on);
    EXPECT_NE(shifted.on, dl.on);
    // A negative phase wraps around instead of switching everything off.
    d::DashLayout neg;
    ASSERT_TRUE(d::dash_layout(pts, 7, 5, -12, neg));
    EXPECT_EQ(neg.on, dl.on);
}

TEST(GpuGeometry, APeriodLongerThanTheOutlineCoversItOnce) {
    const auto pts = d::round_rect_outline(0, 0, 20, 20, 4);
    d::DashLayout dl;
    ASSERT_TRUE(d::dash_layout(pts, 500, 500, 0, dl));
    // One stretched period: the first half of the outline is on, the second off.
    for (std::size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(dl.on[i], dl.pos[i] < 0.5f) << i;

    EXPECT_FALSE(d::dash_layout(pts, 0, 0, 0, dl));
    EXPECT_FALSE(d::dash_layout(pts, -3, 1, 0, dl));
    EXPECT_FALSE(d::dash_layout({{1, 1}}, 3, 3, 0, dl));
    EXPECT_FALSE(d::dash_layout({{1, 1}, {1, 1}}, 3, 3, 0, dl));
}

TEST_F(Canvas, BandMaskKeepsSegmentsWithBothEndsOn) {
    const std::vector<SDL_FPoint> pts = {{10, 20}, {40, 20}, {70, 20}, {90, 20}};
    const std::vector<gpu::RGBA> cols(4, gpu::RGBA{1, 1, 1, 1});
    const std::vector<bool> mask = {true, true, false, true};
    d::band(pts, cols, 6.f, &mask, false);
    EXPECT_GT(at(25, 20).r, 200);
    EXPECT_EQ(at(55, 20).r, 0);
    EXPECT_EQ(at(80, 20).r, 0);

    // Closed: the last point joins the first.
    const std::vector<SDL_FPoint> box = {{10, 50}, {80, 50}, {80, 90}, {10, 90}};
    const std::vector<gpu::RGBA> green(4, gpu::RGBA{0, 1, 0, 1});
    // Without joins the corner normals lean 60 degrees, so the sides come out
    // narrower than the width.
    d::band(box, green, 10.f, nullptr, true);
    EXPECT_GT(at(10, 70).g, 200);
    clear(0, 0, 0);
    d::band(box, green, 10.f, nullptr, false);
    EXPECT_EQ(at(10, 70).g, 0);
    EXPECT_GT(at(45, 50).g, 200);
}

TEST_F(Canvas, BandColoursFollowTheirPoints) {
    const std::vector<SDL_FPoint> pts = {{10, 40}, {86, 40}};
    const std::vector<gpu::RGBA> cols = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    d::band(pts, cols, 8.f, nullptr, false);
    EXPECT_GT(at(12, 40).r, 200);
    EXPECT_GT(at(84, 40).b, 200);
    EXPECT_NEAR(at(48, 40).r, 128, 16);
}

}  // namespace
