// Pictures copied by hand onto a surface land where SDL's software renderer
// puts them, look the same, and change nothing outside their clip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <SDL3/SDL.h>
#include <cairo.h>

#include "draw/soft_copy.h"

namespace {

// The surfaces are 120 by 100 pixels and the picture is 40 by 28, so most cases fit the whole
// picture with room around it for the clip and off-edge checks.
constexpr int kW = 120;
constexpr int kH = 100;
constexpr int kPicW = 40;
constexpr int kPicH = 28;

// A picture with soft and hard edges, colours, a translucent part and
// transparent corners, as premultiplied 0xAARRGGBB words.
std::vector<uint32_t> picture() {
    // The vector starts zeroed, so whatever Cairo leaves unpainted, such as the corners outside
    // the circle, stays fully transparent.
    std::vector<uint32_t> px(static_cast<std::size_t>(kPicW) * kPicH);
    // Cairo draws straight into the vector with a stride of kPicW * 4 bytes. Its ARGB32 words are
    // premultiplied, which is the form both the copy and the premultiplied texture expect.
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()),
                                                             CAIRO_FORMAT_ARGB32, kPicW, kPicH, kPicW * 4);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, 0.9, 0.3, 0.1, 1.0);
    // The antialiased circle at (14,14) with radius 12 gives the soft edges.
    cairo_arc(cr, 14, 14, 12, 0, 2 * M_PI);
    cairo_fill(cr);
    // This rectangle is at alpha 0.6 and overlaps the circle's right side, which gives the
    // translucent part.
    cairo_set_source_rgba(cr, 0.1, 0.4, 1.0, 0.6);
    cairo_rectangle(cr, 20, 4, 18, 20);
    cairo_fill(cr);
    // An opaque white block with axis-aligned edges gives the hard edges.
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_rectangle(cr, 24, 10, 4, 8);
    cairo_fill(cr);
    // The vector owns the pixels, so freeing the Cairo objects leaves the drawn words in place.
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return px;
}

// An opaque background with a pattern, so that blending shows.
void fill_background(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        // Rows are reached through pitch, because a surface row may be longer than w * 4 bytes.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        // Red rises by 2 per column and wraps at 128 columns, and green does the same per row.
        // Blue switches between 0x60 and 0x20 in 10-pixel checks, and alpha is always 0xFF. For
        // example, (15,5) gives red 30, green 10, and since 1 + 0 is odd, blue 0x60.
        for (int x = 0; x < s->w; ++x)
            row[x] = 0xFF000000u | static_cast<uint32_t>((x * 2) & 255) << 16 | static_cast<uint32_t>((y * 2) & 255) << 8 |
                     (((x / 10 + y / 10) & 1) ? 0x60u : 0x20u);
    }
}

// There is no bounds check; callers keep x and y inside the surface.
uint32_t at(const SDL_Surface* s, int x, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x];
}

// Returns the largest gap among the three colour bytes. The shift stops below 24, so alpha is
// ignored. For example, 0xFF102030 against 0xFF152010 differs by 5, 0 and 32, giving 32.
int channel_diff(uint32_t a, uint32_t b) {
    int most = 0;
    for (int sh = 0; sh < 24; sh += 8)
        most = std::max(most, std::abs(static_cast<int>((a >> sh) & 255) - static_cast<int>((b >> sh) & 255)));
    return most;
}

// One drawing: a destination rectangle in surface pixels, an angle in degrees, a pivot relative to
// that rectangle, a horizontal flip, a modulation and a clip.
struct Case {
    const char* what;
    SDL_FRect dst;
    double angle;
    SDL_FPoint pivot;
    bool flip;
    // The modulation is red, green, blue, then alpha, in the order draw hands them to SDL.
    uint8_t mod[4];
    SDL_Rect clip;
};

class SoftCopy : public ::testing::Test {
protected:
    void SetUp() override {
        pic_ = picture();
        // All three surfaces are XRGB8888, so ours_ and sdl_ can be compared word by word with bg_
        // as the reference. A failed ASSERT ends SetUp, gtest then skips the body, and TearDown
        // frees only what was made.
        for (SDL_Surface** s : {&ours_, &sdl_, &bg_}) {
            *s = SDL_CreateSurface(kW, kH, SDL_PIXELFORMAT_XRGB8888);
            ASSERT_NE(*s, nullptr) << SDL_GetError();
        }
        // The renderer draws into sdl_ only; ours_ is written by gpu::soft::copy.
        ren_ = SDL_CreateSoftwareRenderer(sdl_);
        ASSERT_NE(ren_, nullptr) << SDL_GetError();
        tex_ = SDL_CreateTexture(ren_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kPicW, kPicH);
        ASSERT_NE(tex_, nullptr) << SDL_GetError();
        // The texture gets the same premultiplied words. The premultiplied blend mode and linear
        // scaling make SDL filter and blend the way the hand copy is compared against.
        SDL_UpdateTexture(tex_, nullptr, pic_.data(), kPicW * 4);
        SDL_SetTextureBlendMode(tex_, SDL_BLENDMODE_BLEND_PREMULTIPLIED);
        SDL_SetTextureScaleMode(tex_, SDL_SCALEMODE_LINEAR);
        // bg_ is filled once and never drawn on, so it stays the untouched reference.
        fill_background(bg_);
    }
    void TearDown() override {
        if (tex_) SDL_DestroyTexture(tex_);
        if (ren_) SDL_DestroyRenderer(ren_);
        for (SDL_Surface* s : {ours_, sdl_, bg_})
            if (s) SDL_DestroySurface(s);
    }

    // Draws the case both ways on fresh backgrounds.
    void draw(const Case& k) {
        // Both surfaces are refilled for every case, so no case sees what the one before it drew.
        fill_background(ours_);
        fill_background(sdl_);
        gpu::soft::Placement p;
        p.dst = k.dst;
        p.angle = k.angle;
        p.pivot = k.pivot;
        p.flip = k.flip;
        std::memcpy(p.mod, k.mod, 4);
        // Strides are counted in words: pitch / 4 for the surface and kPicW for the picture.
        gpu::soft::copy({static_cast<uint32_t*>(ours_->pixels), kW, kH, ours_->pitch / 4}, k.clip,
                        {pic_.data(), kPicW, kPicH, kPicW}, p);
        // Renderer and texture state outlive a case, so the clip and both modulations are set
        // again each time.
        SDL_SetRenderClipRect(ren_, &k.clip);
        SDL_SetTextureColorMod(tex_, k.mod[0], k.mod[1], k.mod[2]);
        SDL_SetTextureAlphaMod(tex_, k.mod[3]);
        SDL_RenderTextureRotated(ren_, tex_, nullptr, &k.dst, k.angle, &k.pivot,
                                 k.flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
        // Flushing makes the software renderer finish writing into sdl_ before its pixels are
        // read.
        SDL_FlushRenderer(ren_);
    }

    std::vector<uint32_t> pic_;
    SDL_Surface* ours_ = nullptr;
    SDL_Surface* sdl_ = nullptr;
    SDL_Surface* bg_ = nullptr;  // the untouched background
    SDL_Renderer* ren_ = nullptr;
    SDL_Texture* tex_ = nullptr;
};

TEST_F(SoftCopy, LandsAndLooksAsSdlDrawsItAndKeepsToItsClip) {
    const SDL_Rect all{0, 0, kW, kH};
    const Case cases[] = {
        {"at its size", {30, 20, kPicW, kPicH}, 0.0, {0, 0}, false, {255, 255, 255, 255}, all},
        {"on half pixels", {30.5f, 20.5f, kPicW, kPicH}, 0.0, {0, 0}, false, {255, 255, 255, 255}, all},
        {"stretched", {10, 15, 72, 50}, 0.0, {0, 0}, false, {255, 255, 255, 255}, all},
        {"squeezed", {50, 40, 25, 17}, 0.0, {0, 0}, false, {255, 255, 255, 255}, all},
        {"turned about its middle", {40, 35, kPicW, kPicH}, 30.0, {20, 14}, false, {255, 255, 255, 255}, all},
        {"turned back about a corner", {45, 45, 48, 34}, -75.0, {0, 34}, false, {255, 255, 255, 255}, all},
        {"on broken pixels", {30.7f, 20.2f, kPicW, kPicH}, 0.0, {0, 0}, false, {255, 255, 255, 255}, all},
        {"mirrored", {40, 30, kPicW, kPicH}, 0.0, {20, 14}, true, {255, 255, 255, 255}, all},
        {"tinted and faded", {30, 25, 50, 35}, 12.0, {25, 17}, false, {128, 60, 30, 128}, all},
        {"clipped", {30, 25, 60, 42}, 45.0, {30, 21}, false, {255, 255, 255, 255}, {45, 20, 30, 50}},
        {"upside down, partly off the surface", {-12, 70, 50, 40}, 180.0, {25, 20}, false, {255, 255, 255, 255},
         all},
    };
    // Each case checks that the two results agree, that nothing changed outside the clip, and that
    // enough pixels changed inside it.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        draw(k);
        int differ = 0, worst = 0, changed = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t a = at(ours_, x, y), b = at(sdl_, x, y);
                const int d = channel_diff(a, b);
                worst = std::max(worst, d);
                // Only gaps above 40 in some channel count as differing; smaller gaps come from
                // the two filters rounding differently.
                if (d > 40) ++differ;
                // Outside the clip nothing changes.
                const bool in = x >= k.clip.x && x < k.clip.x + k.clip.w && y >= k.clip.y && y < k.clip.y + k.clip.h;
                const int moved = channel_diff(a, at(bg_, x, y));
                if (!in && moved != 0) ADD_FAILURE() << "changed outside the clip at " << x << "," << y;
                // This counts pixels inside the clip that moved more than 8 from the background,
                // so a case that draws nothing fails at EXPECT_GT.
                if (in && moved > 8) ++changed;
            }
        // The two filters differ only along edges: a few pixels, never the picture.
        EXPECT_LT(differ, 60) << "worst " << worst;
        EXPECT_GT(changed, 150);
    }
}

// Mirrored, turned the other way about the mirrored pivot, a picture lands
// as the mirror image of itself unmirrored (how right-to-left layouts draw).
TEST(SoftMirror, AMirroredTurnIsTheMirrorImage) {
    // The rectangle ends at x 22.25 + 52 = 74.25, so its mirror starts at 120 - 74.25 = 45.75. The
    // pivot at surface x 35.25 mirrors to 84.75, which is 39 inside the mirrored rectangle.
    const std::vector<uint32_t> pic = picture();
    const SDL_Rect all{0, 0, kW, kH};
    for (double angle : {0.0, 20.0, -65.0, 140.0}) {
        SCOPED_TRACE(angle);
        // b starts as a copy of a, so both begin with the same opaque background.
        std::vector<uint32_t> a(static_cast<std::size_t>(kW) * kH, 0xFF204060u), b = a;
        gpu::soft::Placement p;
        p.dst = {22.25f, 30.5f, 52.f, 31.f};
        p.angle = angle;
        p.pivot = {13.f, 27.f};
        gpu::soft::copy({a.data(), kW, kH, kW}, all, {const_cast<uint32_t*>(pic.data()), kPicW, kPicH, kPicW}, p);
        p.dst.x = kW - p.dst.x - p.dst.w;
        p.pivot.x = p.dst.w - p.pivot.x;
        p.angle = -angle;
        p.flip = true;
        gpu::soft::copy({b.data(), kW, kH, kW}, all, {const_cast<uint32_t*>(pic.data()), kPicW, kPicH, kPicW}, p);
        int worst = 0, drawn = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t left = a[static_cast<std::size_t>(y) * kW + x];
                // The centre of pixel x, at x + 0.5, mirrors to kW - x - 0.5, which is the centre
                // of column kW - 1 - x.
                worst = std::max(worst, channel_diff(left, b[static_cast<std::size_t>(y) * kW + (kW - 1 - x)]));
                // drawn counts pixels of a that differ from the background, so an empty drawing
                // cannot pass by matching.
                drawn += left != 0xFF204060u;
            }
        EXPECT_LE(worst, 2);
        EXPECT_GT(drawn, 500);
    }
}

TEST(SoftReplace, CopiesInsideTheClipOnly) {
    std::vector<uint32_t> out(static_cast<std::size_t>(kW) * kH, 0xFF101010u);
    std::vector<uint32_t> src(20 * 10);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = 0xFF000000u | static_cast<uint32_t>(i);
    // The 20 by 10 source is placed at (10,5), spanning x 10–29 and y 5–14. The clip starts at x
    // 15, so only columns 15–29 are written.
    gpu::soft::replace({out.data(), kW, kH, kW}, {15, 0, 100, 100}, {src.data(), 20, 10, 20}, 10, 5);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool in = x >= 15 && x < 30 && y >= 5 && y < 15;
            // The words are compared exactly, so replace does no blending. For example, (15,5)
            // must hold src[5], and columns 10–14 keep the background.
            const uint32_t want = in ? src[static_cast<std::size_t>((y - 5) * 20 + (x - 10))] : 0xFF101010u;
            ASSERT_EQ(out[static_cast<std::size_t>(y) * kW + x], want) << x << "," << y;
        }
}

}  // namespace
