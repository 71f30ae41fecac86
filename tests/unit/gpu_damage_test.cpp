// Partial frames: which rectangles two frames' drawing calls differ in, and
// that a frame drawn only there ends with the pixels of the frame drawn
// whole (on SDL's software renderer, whose target keeps its pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <SDL3/SDL.h>
#include <cairo.h>

#include "draw/gpu.h"
#include "draw/gpu_damage.h"

namespace {

constexpr int kW = 120;
constexpr int kH = 90;

bool inside(const std::vector<SDL_Rect>& rects, int x, int y) {
    for (const SDL_Rect& r : rects)
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
    return false;
}

// Every pixel of box (cut to the output) lies in the rectangles, which stay
// within the output and do not overlap.
void expect_cover(const std::vector<SDL_Rect>& rects, SDL_Rect box, const std::string& what) {
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const SDL_Rect& r = rects[i];
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= kW && r.y + r.h <= kH && r.w > 0 && r.h > 0) << what;
        for (std::size_t j = i + 1; j < rects.size(); ++j) EXPECT_FALSE(SDL_HasRectIntersection(&r, &rects[j])) << what;
    }
    const SDL_Rect out{0, 0, kW, kH};
    SDL_Rect cut;
    if (!SDL_GetRectIntersection(&box, &out, &cut)) return;
    for (int y = cut.y; y < cut.y + cut.h; ++y)
        for (int x = cut.x; x < cut.x + cut.w; ++x)
            if (!inside(rects, x, y)) {
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " not covered";
                return;
            }
}

long long area(const std::vector<SDL_Rect>& rects) {
    long long a = 0;
    for (const SDL_Rect& r : rects) a += static_cast<long long>(r.w) * r.h;
    return a;
}

TEST(GpuDamage, ChangedRectsCoverWhatDiffersAndLittleElse) {
    const gpu::Mark bg{1, {0, 0, kW, kH}}, a{2, {10, 10, 8, 8}}, b{3, {14, 12, 8, 8}}, c{4, {90, 60, 10, 10}};
    const gpu::Mark a_moved{5, {30, 40, 8, 8}}, edge{6, {110, 80, 30, 30}};
    struct Case {
        const char* what;
        std::vector<gpu::Mark> before, now;
        std::vector<SDL_Rect> must;  // boxes that must be covered
        bool none;                   // nothing may be reported
    };
    const Case cases[] = {
        {"alike", {bg, a, b, c}, {bg, a, b, c}, {}, true},
        {"moved", {bg, a, c}, {bg, a_moved, c}, {a.box, a_moved.box}, false},
        {"gone", {bg, a, b, c}, {bg, a, b}, {c.box}, false},
        {"new", {bg, a}, {bg, a, c}, {c.box}, false},
        {"order swapped", {bg, a, b, c}, {bg, b, a, c}, {a.box, b.box}, false},
        {"cut to the output", {bg}, {bg, edge}, {edge.box}, false},
        {"one of two alike calls gone", {bg, a, a, c}, {bg, a, c}, {a.box}, false},
    };
    for (const Case& k : cases) {
        const std::vector<SDL_Rect> rects = gpu::changed_rects(k.before, k.now, kW, kH, 8);
        if (k.none) {
            EXPECT_TRUE(rects.empty()) << k.what;
            continue;
        }
        for (const SDL_Rect& m : k.must) expect_cover(rects, m, k.what);
        // The full-window background, alike in both, is not redrawn whole.
        EXPECT_LT(area(rects), kW * kH / 3) << k.what;
    }
}

TEST(GpuDamage, ManyScatteredChangesStayWithinTheRectangleLimit) {
    std::vector<gpu::Mark> before, now;
    for (int i = 0; i < 40; ++i) {
        const int x = (i * 37) % (kW - 4), y = (i * 23) % (kH - 4);
        before.push_back({static_cast<uint64_t>(100 + i), {x, y, 3, 3}});
        now.push_back({static_cast<uint64_t>(200 + i), {kW - 4 - x, y, 3, 3}});
    }
    for (int most : {1, 3, 10}) {
        const std::vector<SDL_Rect> rects = gpu::changed_rects(before, now, kW, kH, most);
        EXPECT_LE(rects.size(), static_cast<std::size_t>(most));
        for (const gpu::Mark& m : before) expect_cover(rects, m.box, "before");
        for (const gpu::Mark& m : now) expect_cover(rects, m.box, "now");
    }
}

TEST(GpuDamage, KeepWholeJoinsTheRectanglesATurnedPictureTouches) {
    const std::vector<SDL_Rect> rects = {{0, 0, 10, 10}, {20, 0, 10, 10}, {60, 60, 10, 10}};
    // Touching one rectangle: nothing to join.
    EXPECT_EQ(gpu::keep_whole(rects, {{2, 2, 4, 4}}).size(), 3u);
    // Touching the first two: one rectangle holds both, the third stays.
    std::vector<SDL_Rect> joined = gpu::keep_whole(rects, {{5, 5, 20, 2}});
    ASSERT_EQ(joined.size(), 2u);
    expect_cover(joined, {0, 0, 30, 10}, "joined");
    expect_cover(joined, {60, 60, 10, 10}, "kept");
    // A union that then overlaps the third takes it in as well.
    joined = gpu::keep_whole(rects, {{5, 5, 20, 2}, {25, 5, 40, 60}});
    ASSERT_EQ(joined.size(), 1u);
    expect_cover(joined, {0, 0, 70, 70}, "all");
}

// Two software canvases: one draws recorded frames partially, the other the
// same frames whole.
class Frames : public ::testing::Test {
protected:
    struct Canvas {
        SDL_Surface* surf = nullptr;
        SDL_Renderer* ren = nullptr;
        gpu::Ctx* ctx = nullptr;
    };

    void SetUp() override {
        for (Canvas* c : {&part_, &whole_}) {
            c->surf = SDL_CreateSurface(kW, kH, SDL_PIXELFORMAT_ARGB8888);
            ASSERT_NE(c->surf, nullptr) << SDL_GetError();
            c->ren = SDL_CreateSoftwareRenderer(c->surf);
            ASSERT_NE(c->ren, nullptr) << SDL_GetError();
            c->ctx = gpu::create(c->ren);
            gpu::use(c->ctx);
            SDL_SetRenderDrawColor(c->ren, 0, 0, 0, 255);
            SDL_RenderClear(c->ren);
        }
    }

    void TearDown() override {
        for (Canvas* c : {&part_, &whole_}) {
            gpu::destroy(c->ctx);
            if (c->ren) SDL_DestroyRenderer(c->ren);
            if (c->surf) SDL_DestroySurface(c->surf);
        }
        gpu::use(nullptr);
    }

    // Draws one frame on both canvases; returns the partial one's rectangles.
    // By hand, both draw the pictures that keep their pixels into their
    // surfaces themselves, the whole canvas as a frame drawn whole.
    std::vector<SDL_Rect> frame(const std::function<void()>& draw, int w = kW, int h = kH) {
        gpu::use(whole_.ctx);
        gpu::begin_frame();
        if (by_hand_) {
            gpu::record_frame();
            gpu::repaint_all(whole_.ctx);
        }
        draw();
        if (by_hand_) gpu::finish_frame(w, h, whole_.surf);
        SDL_FlushRenderer(whole_.ren);
        gpu::use(part_.ctx);
        gpu::begin_frame();
        gpu::record_frame();
        draw();
        std::vector<SDL_Rect> rects = gpu::finish_frame(w, h, by_hand_ ? part_.surf : nullptr);
        SDL_FlushRenderer(part_.ren);
        return rects;
    }

    // Pixels that differ between the canvases.
    int differing() const {
        int n = 0;
        for (int y = 0; y < kH; ++y) {
            const auto* a = static_cast<const uint8_t*>(part_.surf->pixels) + y * part_.surf->pitch;
            const auto* b = static_cast<const uint8_t*>(whole_.surf->pixels) + y * whole_.surf->pitch;
            n += std::memcmp(a, b, static_cast<std::size_t>(kW) * 4) != 0;
        }
        return n;
    }

    Canvas part_, whole_;
    bool by_hand_ = false;
};

void stripes(cairo_t* cr, int w, int h) {
    for (int i = 0; i < 4; ++i) {
        cairo_set_source_rgba(cr, i % 2, 0.5, 1 - i % 2, 0.8);
        cairo_rectangle(cr, 0, i * h / 4.0, w, h / 4.0);
        cairo_fill(cr);
    }
}

void backdrop() { gpu::rect(0, 0, kW, kH, {0.1f, 0.15f, 0.3f, 1.f}); }

TEST_F(Frames, APartialFrameEndsWithTheWholeFramesPixels) {
    struct Case {
        const char* what;
        std::function<void(int)> draw;  // frame 0 and frame 1
    };
    const Case cases[] = {
        {"turned sprite moves",
         [](int f) {
             backdrop();
             gpu::sprite("st", 16, 16, stripes, 30.f + 25.f * f, 40.f, 20.f, 14.f, 20.f + 35.f * f, 0.5f, 0.9f, 1.f);
             gpu::sprite("st", 16, 16, stripes, 90.f, 20.f, 12.f, 12.f, 0.f, 0.5f, 0.5f, 0.7f);
         }},
        {"still translucent pictures half over a change",
         [](int f) {
             backdrop();
             gpu::rect(58.f, 36.f, 14.f, 12.f, f ? gpu::RGBA{1.f, 1.f, 0.f, 1.f} : gpu::RGBA{0.f, 1.f, 0.f, 1.f});
             gpu::sprite("st", 16, 16, stripes, 60.f, 45.f, 30.f, 21.f, 0.f, 0.5f, 0.5f, 0.8f);
             gpu::sprite("st", 16, 16, stripes, 66.f, 40.f, 24.f, 18.f, 25.f, 0.3f, 0.6f, 0.6f);
             gpu::dot(70.f, 46.f, 9.f, {0.5f, 0.8f, 1.f, 0.5f});
         }},
        {"dot fades and a stroke bends",
         [](int f) {
             backdrop();
             gpu::dot(60.f, 45.f, 12.f, {1.f, 0.8f, 0.4f, 0.6f - 0.4f * f});
             const float xy[6] = {5.f, 80.f, 60.f, 70.f + 6.f * f, 115.f, 80.f};
             gpu::polyline(xy, 3, 3.f, {0.3f, 1.f, 0.5f, 0.9f});
         }},
        {"outline marches",
         [](int f) {
             backdrop();
             gpu::dashed_round_rect(4.f, 4.f, 112.f, 82.f, 10.f, 2.f, 8.f, 5.f, 7.f * f,
                                    [](float t) { return gpu::RGBA{t, 0.5f, 1.f - t, 0.8f}; });
         }},
        {"overlapping translucent fills swap order",
         [](int f) {
             backdrop();
             const gpu::RGBA red{1.f, 0.f, 0.f, 0.5f}, blue{0.f, 0.f, 1.f, 0.5f};
             gpu::rect(20, 20, 30, 30, f ? blue : red);
             gpu::rect(35, 35, 30, 30, f ? red : blue);
             gpu::rect(90, 60, 10, 10, {1.f, 1.f, 1.f, 1.f});
         }},
        {"clip changes",
         [](int f) {
             backdrop();
             gpu::clip(10.f + 30.f * f, 10.f, 40.f, 40.f);
             gpu::vgrad(0, 0, kW, kH, {1.f, 1.f, 0.f, 0.7f}, {0.f, 1.f, 1.f, 0.7f});
             gpu::unclip();
         }},
    };
    for (bool hand : {false, true})
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SCOPED_TRACE(hand ? "by hand" : "by SDL");
        by_hand_ = hand;
        gpu::repaint_all(part_.ctx);
        const std::vector<SDL_Rect> first = frame([&] { k.draw(0); });
        ASSERT_EQ(first.size(), 1u);  // after a repaint the frame is drawn whole
        EXPECT_EQ(differing(), 0);
        const std::vector<SDL_Rect> second = frame([&] { k.draw(1); });
        EXPECT_FALSE(second.empty());
        EXPECT_LT(area(second), kW * kH);  // it really was a partial frame
        EXPECT_EQ(differing(), 0);
        // The same frame again changes nothing and draws nothing.
        EXPECT_TRUE(frame([&] { k.draw(1); }).empty());
        EXPECT_EQ(differing(), 0);
    }
}

TEST_F(Frames, ANewSizeARepaintAFrameUnseenOrAnotherPictureInPlaceDrawAgain) {
    auto draw = [] {
        backdrop();
        gpu::sprite("st", 16, 16, stripes, 60.f, 45.f, 20.f, 20.f, 0.f, 0.5f, 0.5f, 1.f);
    };
    frame(draw);
    EXPECT_TRUE(frame(draw).empty());
    // The output changed size: everything, as one rectangle.
    std::vector<SDL_Rect> r = frame(draw, kW - 10, kH);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].w, kW - 10);
    EXPECT_EQ(r[0].h, kH);
    frame(draw);
    // The window lost its pixels.
    gpu::repaint_all(part_.ctx);
    r = frame(draw);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].w * r[0].h, kW * kH);
    // A frame nobody saw: the next one is drawn whole.
    gpu::use(part_.ctx);
    gpu::begin_frame();
    gpu::record_frame();
    draw();
    gpu::discard_frame();
    r = frame(draw);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].w * r[0].h, kW * kH);
    // Same key, same place, but painted anew (a cache entry made again, as
    // after a change of language or text size): its box is drawn again.
    frame(draw);
    for (gpu::Ctx* c : {part_.ctx, whole_.ctx}) {
        for (auto it = c->cache.begin(); it != c->cache.end();) {
            SDL_DestroyTexture(it->second.tex);
            it = c->cache.erase(it);
        }
    }
    r = frame(draw);
    EXPECT_FALSE(r.empty());
    EXPECT_LT(area(r), kW * kH);
    EXPECT_EQ(differing(), 0);
}

}  // namespace
