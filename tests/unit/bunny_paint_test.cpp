// The painters on plain Cairo surfaces: same key and size, same picture;
// rounded parts leave their corners clear and cover their middle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include <cairo.h>

#include "draw/bunny_paint.h"

namespace {

using PaintFn = std::function<void(cairo_t*, int, int)>;

std::vector<uint32_t> paint(const PaintFn& fn, int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    fn(cr, w, h);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        std::memcpy(&px[static_cast<size_t>(y) * w],
                    cairo_image_surface_get_data(s) + static_cast<size_t>(y) * stride, static_cast<size_t>(w) * 4);
    cairo_surface_destroy(s);
    return px;
}

unsigned alpha(const std::vector<uint32_t>& px, int w, int x, int y) { return px[static_cast<size_t>(y) * w + x] >> 24; }

struct Part {
    const char* name;
    PaintFn fn;
    int w, h;
    int mx, my;  // a point that must be opaque
};

}  // namespace

TEST(BunnyPaint, RoundPartsAndPurity) {
    namespace p = bunny::paint;
    const Part parts[] = {
        {"foot", p::foot, 48, 24, 24, 8},
        {"body", p::body, 132, 116, 66, 20},
        {"ear", p::ear, 36, 104, 4, 52},
        {"head", p::head, 124, 104, 62, 80},
        {"eye", p::eye, 18, 22, 9, 18},
        {"paw", p::paw, 26, 48, 13, 24},
        {"nose", p::nose, 13, 10, 6, 5},
        {"mouth_open", p::mouth_open, 17, 15, 8, 4},
        {"box", [](cairo_t* c, int w, int h) { p::box(c, w, h, false); }, 100, 100, 20, 90},
        {"box open", [](cairo_t* c, int w, int h) { p::box(c, w, h, true); }, 100, 100, 20, 90},
        {"parcel", p::parcel, 120, 120, 20, 100},
        {"star", p::star, 64, 64, 32, 32},
        {"ogre body", p::ogre_body, 128, 115, 64, 60},
        {"ogre head", p::ogre_head, 64, 58, 32, 40},
        {"ogre shoulder", p::ogre_shoulder, 27, 27, 13, 13},
    };
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        const std::vector<uint32_t> a = paint(part.fn, part.w, part.h);
        EXPECT_EQ(paint(part.fn, part.w, part.h), a);
        EXPECT_EQ(alpha(a, part.w, 0, 0), 0u);
        EXPECT_EQ(alpha(a, part.w, part.w - 1, 0), 0u);
        EXPECT_EQ(alpha(a, part.w, 0, part.h - 1), 0u);
        EXPECT_EQ(alpha(a, part.w, part.w - 1, part.h - 1), 0u);
        EXPECT_EQ(alpha(a, part.w, part.mx, part.my), 255u);
    }
}

TEST(BunnyPaint, SoftShapesAndSmallSizes) {
    namespace p = bunny::paint;
    // The shadow is a soft spot: 0.42 opaque in the middle, nothing at the rim.
    const std::vector<uint32_t> sh = paint(p::shadow, 250, 32);
    EXPECT_NEAR(static_cast<int>(alpha(sh, 250, 125, 16)), 107, 4);
    EXPECT_LE(alpha(sh, 250, 1, 16), 2u);

    // The smallest paintings (2 x 2) still paint something where it matters.
    for (const PaintFn& fn : {PaintFn(p::eye), PaintFn(p::nose), PaintFn(p::foot), PaintFn(p::paw)}) {
        const std::vector<uint32_t> px = paint(fn, 2, 2);
        unsigned sum = 0;
        for (uint32_t v : px) sum += v >> 24;
        EXPECT_GT(sum, 0u);
    }
    // Tiny eyes stay dark: the glints do not eat them up.
    const std::vector<uint32_t> eye = paint(p::eye, 4, 5);
    int dark = 0;
    for (uint32_t v : eye) dark += (v >> 24) > 128 && ((v >> 16) & 255) < 100;
    EXPECT_GE(dark, 4);
}
