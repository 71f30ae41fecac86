// The artwork exporters: pixel buffers, PNG files and their failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <SDL3/SDL.h>
#include <cairo.h>

#include "draw/gpu.h"
#include "selftest/render_tools.h"
#include "test_util.h"

using testutil::TempDir;

namespace {

// A PNG read back with Cairo (premultiplied ARGB).
struct Png {
    // Width and height in pixels; px holds one 32-bit word per pixel, row after row with no
    // padding, so at(x, y) reads index y * w + x.
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// Returns false and leaves out untouched when Cairo reports any failure status for the file, such
// as a missing or unreadable PNG; the surface is destroyed on both paths.
bool load(const std::string& path, Png* out) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    // The flush is needed before reading the raw buffer, so that Cairo has finished writing any
    // pending drawing into it.
    cairo_surface_flush(s);
    out->w = cairo_image_surface_get_width(s);
    out->h = cairo_image_surface_get_height(s);
    out->px.resize(static_cast<size_t>(out->w) * out->h);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // Pixels are copied one at a time because the surface stride may be wider than w * 4 bytes;
    // each source row starts at y * stride.
    for (int y = 0; y < out->h; ++y)
        for (int x = 0; x < out->w; ++x)
            out->px[static_cast<size_t>(y) * out->w + x] =
                reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
    cairo_surface_destroy(s);
    return true;
}

// Points at the four bytes of pixel (x, y) in a packed buffer n pixels wide; the fourth byte is
// alpha, at offset (y * n + x) * 4.
const uint8_t* rgba_at(const std::vector<uint8_t>& v, int n, int x, int y) {
    return &v[(static_cast<size_t>(y) * n + x) * 4];
}

}  // namespace

TEST(RenderTools, BunnyRgbaIsStraightAlpha) {
    const int n = 96;
    const std::vector<uint8_t> v = selftest::render_bunny_rgba(n);
    ASSERT_EQ(v.size(), static_cast<size_t>(n) * n * 4);
    // Transparent corners, an opaque belly (0.27 S above the feet at 0.93 n, S = 0.66 n).
    for (auto [x, y] : {std::pair{0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1}})
        EXPECT_EQ(rgba_at(v, n, x, y)[3], 0);
    // With n = 96: 0.93 * 96 = 89.28, minus 0.27 * 0.66 * 96 = 17.11, gives 72.17, which is
    // truncated to row 72.
    const int belly_y = static_cast<int>(0.93 * n - 0.27 * 0.66 * n);
    EXPECT_EQ(rgba_at(v, n, n / 2, belly_y)[3], 255);

    // soft counts pixels with alpha between 1 and 127; zero_ok counts fully transparent pixels
    // whose three colour bytes are also zero, and it must match zeros.
    long soft = 0, zero_ok = 0, zeros = 0;
    for (int i = 0; i < n * n; ++i) {
        const uint8_t* p = &v[static_cast<size_t>(i) * 4];
        if (p[3] == 0) {
            ++zeros;
            zero_ok += p[0] == 0 && p[1] == 0 && p[2] == 0;
        } else if (p[3] < 128) {
            // The pale fur keeps its colour on the soft rim; premultiplied
            // pixels would be darker than their alpha.
            ++soft;
            // With straight alpha the brightest channel stays above 150 however low the alpha is;
            // with premultiplied values it would shrink along with alpha.
            EXPECT_GT(std::max({p[0], p[1], p[2]}), 150) << "pixel " << i;
        }
    }
    // More than 20 semi-transparent pixels show that the outline is a soft rim rather than a hard
    // edge.
    EXPECT_GT(soft, 20);
    EXPECT_EQ(zero_ok, zeros);

    // Same picture every time.
    EXPECT_EQ(selftest::render_bunny_rgba(n), v);
    // A size of 0 gives an empty buffer.
    EXPECT_TRUE(selftest::render_bunny_rgba(0).empty());
}

// The render must leave current whatever gpu context the caller made current; an 8x8 software
// renderer is enough to create one.
TEST(RenderTools, KeepsTheCallersContext) {
    SDL_Surface* surf = SDL_CreateSurface(8, 8, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surf, nullptr);
    SDL_Renderer* ren = SDL_CreateSoftwareRenderer(surf);
    ASSERT_NE(ren, nullptr);
    gpu::Ctx* ctx = gpu::create(ren);
    gpu::use(ctx);
    EXPECT_FALSE(selftest::render_bunny_rgba(32).empty());
    EXPECT_EQ(gpu::current(), ctx);
    gpu::destroy(ctx);
    gpu::use(nullptr);
    SDL_DestroyRenderer(ren);
    SDL_DestroySurface(surf);
}

TEST(RenderTools, PetAndIconFiles) {
    TempDir d;
    // Both file exporters return 0 on success and 1 on failure, as the last checks show.
    ASSERT_EQ(selftest::render_pet(d / "pet.png", 128), 0);
    Png pet;
    ASSERT_TRUE(load(d / "pet.png", &pet));
    EXPECT_EQ(pet.w, 128);
    EXPECT_EQ(pet.h, 128);
    EXPECT_EQ(pet.at(0, 0) >> 24, 0u);
    EXPECT_EQ(pet.at(127, 127) >> 24, 0u);
    // The belly point at n = 128: 119.04 - 22.81 = 96.23, so row 96 in column 64 must be fully
    // opaque.
    EXPECT_EQ(pet.at(64, static_cast<int>(0.93 * 128 - 0.27 * 0.66 * 128)) >> 24, 255u);
    // The file holds what render_bunny_rgba returns (up to rounding).
    const std::vector<uint8_t> v = selftest::render_bunny_rgba(128);
    // Every 37th pixel is checked with a tolerance of 0, so the alpha in the file must equal the
    // fourth byte of the buffer.
    for (int i = 0; i < 128 * 128; i += 37) EXPECT_NEAR(static_cast<int>(pet.px[i] >> 24), v[i * 4 + 3], 0);

    ASSERT_EQ(selftest::render_icon(d / "icon.png", 64), 0);
    Png icon;
    ASSERT_TRUE(load(d / "icon.png", &icon));
    EXPECT_EQ(icon.w, 64);
    EXPECT_EQ(icon.at(0, 0) >> 24, 0u);
    // The closed box stands right of the bunny, 0.66 S from its centre.
    const int box_x = static_cast<int>(0.4 * 64 + 0.66 * 0.7 * 64);
    EXPECT_GT(icon.at(box_x, 56) >> 24, 200u);

    // A path inside a directory that does not exist fails, and so does size 0.
    EXPECT_EQ(selftest::render_pet(d / "missing/pet.png", 64), 1);
    EXPECT_EQ(selftest::render_icon(d / "missing/icon.png", 64), 1);
    EXPECT_EQ(selftest::render_pet(d / "zero.png", 0), 1);
}

TEST(RenderTools, FiguresOnOpaqueBackground) {
    TempDir d;
    ASSERT_EQ(selftest::render_figures(d.path()), 0);
    for (const char* name : {"hase", "hase-kichert", "hase-schlaeft", "oger", "paket", "hase-beutel"}) {
        SCOPED_TRACE(name);
        Png p;
        ASSERT_TRUE(load(d / (std::string(name) + ".png"), &p));
        ASSERT_EQ(p.w, 768);
        ASSERT_EQ(p.h, 768);
        // Opaque ARGB with red 246, green 246 and blue 250; because it is opaque, the
        // premultiplied words Cairo reads back are equal to these values.
        const uint32_t bg = 0xff000000u | 246u << 16 | 246u << 8 | 250u;
        EXPECT_EQ(p.at(0, 0), bg);
        EXPECT_EQ(p.at(767, 0), bg);
        EXPECT_EQ(p.at(0, 767), bg);
        EXPECT_EQ(p.at(767, 767), bg);
        long figure = 0, clear = 0;
        // In the middle 256 x 256 square every pixel must be opaque, and more than a third of them
        // (21845) must differ from the background.
        for (int y = 256; y < 512; ++y)
            for (int x = 256; x < 512; ++x) {
                clear += (p.at(x, y) >> 24) != 255u;
                figure += p.at(x, y) != bg;
            }
        EXPECT_EQ(clear, 0);
        EXPECT_GT(figure, 256 * 256 / 3);
    }
    // A missing output directory makes render_figures return 1.
    EXPECT_EQ(selftest::render_figures(d / "missing"), 1);
}
