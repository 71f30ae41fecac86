// The Cairo helpers used by the painters, checked on image surfaces.

#include <cstdint>
#include <cstring>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>

#include "draw/cairo_util.h"

namespace {

namespace cu = cairo_util;

// Owns an ARGB32 image surface and a context that draws on it. Copying is deleted because the
// destructor frees both.
class Img {
public:
    Img(int w, int h) : s_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr_(cairo_create(s_)) {}
    ~Img() {
        cairo_destroy(cr_);
        cairo_surface_destroy(s_);
    }
    Img(const Img&) = delete;
    Img& operator=(const Img&) = delete;
    cairo_t* cr() { return cr_; }
    // ARGB32 keeps alpha in the top byte of each native 32-bit pixel.
    int alpha(int x, int y) { return static_cast<int>(px(x, y) >> 24); }
    uint32_t px(int x, int y) {
        // Flushing makes pending Cairo drawing visible in the raw data. Rows are stride bytes
        // apart, which can be more than width × 4.
        cairo_surface_flush(s_);
        const auto* row = cairo_image_surface_get_data(s_) + y * cairo_image_surface_get_stride(s_);
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    std::vector<uint32_t> all() {
        std::vector<uint32_t> v;
        for (int y = 0; y < cairo_image_surface_get_height(s_); ++y)
            for (int x = 0; x < cairo_image_surface_get_width(s_); ++x) v.push_back(px(x, y));
        return v;
    }

private:
    cairo_surface_t* s_;
    cairo_t* cr_;
};

TEST(CairoUtil, RoundRectClampsItsRadiiLikeTheRectangleAllows) {
    Img clamped(60, 40), exact(60, 40), square(60, 40);
    cu::set_color(clamped.cr(), {1, 1, 1, 1});
    // Radii larger than the rectangle allows are clamped to half its sides: for 50×30, radii of
    // 100 and 80 give the same pixels as 25 and 15.
    cu::round_rect(clamped.cr(), 5, 5, 50, 30, 100, 80);
    cairo_fill(clamped.cr());
    cu::set_color(exact.cr(), {1, 1, 1, 1});
    cu::round_rect(exact.cr(), 5, 5, 50, 30, 25, 15);
    cairo_fill(exact.cr());
    EXPECT_EQ(clamped.all(), exact.all());
    EXPECT_EQ(exact.alpha(6, 6), 0);       // corner cut away
    EXPECT_EQ(exact.alpha(30, 20), 255);   // middle filled

    cu::set_color(square.cr(), {1, 1, 1, 1});
    // Zero radii give a sharp rectangle covering x 5 to 54 and y 5 to 34 inclusive.
    cu::round_rect(square.cr(), 5, 5, 50, 30, 0, 0);
    cairo_fill(square.cr());
    EXPECT_EQ(square.alpha(5, 5), 255);
    EXPECT_EQ(square.alpha(54, 34), 255);
    EXPECT_EQ(square.alpha(55, 35), 0);
}

TEST(CairoUtil, RoundRectCornersHaveSeparateRadii) {
    Img img(60, 60);
    cu::set_color(img.cr(), {1, 1, 1, 1});
    // The first radius runs along x and the second along y, so each corner spans 30 pixels
    // horizontally but only 6 vertically.
    cu::round_rect(img.cr(), 0, 0, 60, 60, 30, 6);  // wide, flat corners
    cairo_fill(img.cr());
    EXPECT_EQ(img.alpha(2, 30), 255);  // the left edge is straight below the corner
    EXPECT_EQ(img.alpha(3, 1), 0);     // but the corner reaches far along the top
    EXPECT_EQ(img.alpha(30, 1), 255);
}

TEST(CairoUtil, EllipseAndSoftSpot) {
    Img img(80, 40);
    cu::set_color(img.cr(), {0, 0, 1, 1});
    cu::ellipse(img.cr(), 40, 20, 38, 18);
    cairo_fill(img.cr());
    EXPECT_EQ(img.px(40, 20), 0xff0000ffu);
    EXPECT_EQ(img.alpha(3, 3), 0);
    EXPECT_EQ(img.alpha(76, 37), 0);
    EXPECT_EQ(img.alpha(4, 20), 255);

    Img spot(80, 40);
    cu::soft_spot(spot.cr(), 40, 20, 40, 20, {1, 1, 1, 0.8f});
    EXPECT_NEAR(spot.alpha(40, 20), 204, 8);  // pixel centre half a pixel off
    // Elliptical: half way out along either axis has the same alpha.
    EXPECT_NEAR(spot.alpha(60, 20), spot.alpha(40, 30), 6);
    EXPECT_LT(spot.alpha(60, 20), spot.alpha(50, 20));
    EXPECT_LT(spot.alpha(79, 20), 10);
    EXPECT_EQ(spot.alpha(1, 1), 0);
    // soft_spot leaves no current point, so a following path starts fresh.
    EXPECT_FALSE(cairo_has_current_point(spot.cr()));

    Img none(8, 8);
    // A zero or negative radius draws nothing through either soft_spot or set_radial_ellipse, so
    // painting leaves the surface fully transparent.
    cu::soft_spot(none.cr(), 4, 4, 0, 3, {1, 1, 1, 1});
    cu::set_radial_ellipse(none.cr(), 4, 4, -1, 3, {{0, {1, 1, 1, 1}}});
    cairo_paint(none.cr());
    EXPECT_EQ(none.alpha(4, 4), 0);
}

TEST(CairoUtil, QuadraticCurveBecomesTheEquivalentCubic) {
    Img img(10, 10);
    cairo_move_to(img.cr(), 0, 0);
    // The quadratic from (0,0) via (30,60) to (90,0) becomes a cubic whose control points lie two
    // thirds of the way toward (30,60). From each end that gives 0 + 2/3 × 30 = 20 with y 40, and
    // 90 − 2/3 × 60 = 50 with y 40.
    cu::quad_to(img.cr(), 30, 60, 90, 0);
    cairo_path_t* path = cairo_copy_path(img.cr());
    ASSERT_EQ(path->status, CAIRO_STATUS_SUCCESS);
    // move_to (2 slots), then curve_to (4 slots).
    ASSERT_EQ(path->num_data, 6);
    ASSERT_EQ(path->data[2].header.type, CAIRO_PATH_CURVE_TO);
    EXPECT_DOUBLE_EQ(path->data[3].point.x, 20);
    EXPECT_DOUBLE_EQ(path->data[3].point.y, 40);
    EXPECT_DOUBLE_EQ(path->data[4].point.x, 50);
    EXPECT_DOUBLE_EQ(path->data[4].point.y, 40);
    EXPECT_DOUBLE_EQ(path->data[5].point.x, 90);
    EXPECT_DOUBLE_EQ(path->data[5].point.y, 0);
    cairo_path_destroy(path);
}

TEST(CairoUtil, GradientsPadBeyondTheirEnds) {
    Img img(10, 40);
    // The gradient runs from y 10 to y 30 and pads its end colours beyond them. So row 0 is pure
    // red, row 39 pure blue, and row 20 about halfway.
    cu::set_vgrad(img.cr(), 10, 30, {1, 0, 0, 1}, {0, 0, 1, 1});
    cairo_paint(img.cr());
    EXPECT_EQ(img.px(5, 0), 0xffff0000u);
    EXPECT_EQ(img.px(5, 39), 0xff0000ffu);
    const uint32_t mid = img.px(5, 20);
    EXPECT_NEAR(static_cast<int>((mid >> 16) & 255), 128, 12);
    EXPECT_NEAR(static_cast<int>(mid & 255), 128, 12);

    Img rad(40, 40);
    // Radius 10 around (20,20), fading to transparent. Beyond the radius the outer stop is padded,
    // so (35,20), 15 away from the centre, is fully clear.
    cu::set_radial(rad.cr(), 20, 20, 10, {{0, {1, 1, 1, 1}}, {1, {0, 0, 0, 0}}});
    cairo_paint(rad.cr());
    EXPECT_GT(rad.alpha(20, 20), 230);
    EXPECT_EQ(rad.alpha(35, 20), 0);
    EXPECT_EQ(rad.alpha(0, 0), 0);
}

}  // namespace
