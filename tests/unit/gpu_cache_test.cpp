// Contexts, cache keys, painting once per key and size, and eviction.

#include <cstdio>
#include <string>

#include "draw/gpu.h"
#include "draw/gpu_internal.h"
#include "gpu_fixture.h"

namespace {

using gputest::Canvas;

// A painter that draws nothing, for tests where only the cache bookkeeping matters.
void nothing(cairo_t*, int, int) {}

// Zero-padded keys make lexical order match numeric order, which the eviction tests rely on
// because ties within a frame are broken by key.
std::string name(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "k%03d", i);
    return buf;
}

// Shape keys take the form S<w>x<h>|<name>, so this finds the 2×2 entry for index i.
bool cached(gpu::Ctx* ctx, int i) { return ctx->cache.count("S2x2|" + name(i)) == 1; }

// create does not take over the current context: a previously current one is restored, and only
// when none was current does the new one stay current.
TEST(GpuCtx, CreateKeepsThePreviousContextCurrent) {
    gpu::use(nullptr);
    EXPECT_EQ(gpu::renderer(), nullptr);
    SDL_Surface* s1 = SDL_CreateSurface(8, 8, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* s2 = SDL_CreateSurface(8, 8, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r1 = SDL_CreateSoftwareRenderer(s1);
    SDL_Renderer* r2 = SDL_CreateSoftwareRenderer(s2);
    ASSERT_TRUE(r1 && r2);

    gpu::Ctx* a = gpu::create(r1);
    EXPECT_EQ(gpu::current(), a);  // nothing was current: the new one stays
    EXPECT_EQ(a->frame, 0u);
    EXPECT_NE(a->dot, nullptr);
    gpu::Ctx* b = gpu::create(r2);
    EXPECT_EQ(gpu::current(), a);  // the previous one is restored
    EXPECT_EQ(gpu::renderer(), r1);

    gpu::use(b);
    EXPECT_EQ(gpu::renderer(), r2);
    // begin_frame advances only the current context's frame counter, so two calls on b leave a at
    // 0.
    gpu::begin_frame();
    gpu::begin_frame();
    EXPECT_EQ(b->frame, 2u);
    EXPECT_EQ(a->frame, 0u);

    // Each context caches its own textures.
    gpu::shape_entry("x", 4, 4, nothing);
    // The entry went to b because b is current.
    EXPECT_EQ(b->cache.size(), 1u);
    EXPECT_TRUE(a->cache.empty());

    // Destroying the current context leaves none current, while destroying nullptr changes
    // nothing.
    gpu::destroy(b);
    EXPECT_EQ(gpu::current(), nullptr);
    gpu::use(a);
    gpu::destroy(nullptr);
    EXPECT_EQ(gpu::current(), a);
    gpu::destroy(a);
    EXPECT_EQ(gpu::current(), nullptr);
    SDL_DestroyRenderer(r1);
    SDL_DestroyRenderer(r2);
    SDL_DestroySurface(s1);
    SDL_DestroySurface(s2);
}

TEST(GpuCtx, TextScaleIsClampedAndRoundsSizesToHalfPixels) {
    const struct {
        float set, scale;
    } kScale[] = {{0.2f, 0.5f}, {7.f, 3.f}, {1.25f, 1.25f}, {0.5f, 0.5f}, {3.f, 3.f}};
    for (const auto& c : kScale) {
        gpu::set_text_scale(c.set);
        EXPECT_FLOAT_EQ(gpu::text_scale(), c.scale) << c.set;
    }
    const struct {
        float scale, px, eff;
    } kPx[] = {{1.25f, 13.f, 16.5f}, {1.f, 13.f, 13.f}, {1.f, 13.25f, 13.5f}, {1.f, 13.2f, 13.f},
               {2.f, 7.3f, 14.5f}, {1.f, 0.f, 0.f}};
    for (const auto& c : kPx) {
        gpu::set_text_scale(c.scale);
        EXPECT_FLOAT_EQ(gpu::detail::effective_px(c.px), c.eff) << c.scale << " " << c.px;
    }
    // Restores scale 1 so later tests start from the default.
    gpu::set_text_scale(1.f);
}

TEST(GpuCtx, KeysCarrySizeWeightAndText) {
    // A text key is T, the size with two decimals, r or b for the weight, a bar, then the text
    // unchanged. A bar inside the text therefore stays part of the text after the first bar.
    EXPECT_EQ(gpu::detail::text_key("Hello", 13.f, false), "T13.00r|Hello");
    EXPECT_EQ(gpu::detail::text_key("Hällo|x", 16.5f, true), "T16.50b|Hällo|x");
    EXPECT_EQ(gpu::detail::text_key("", 9.f, false), "T9.00r|");
    EXPECT_EQ(gpu::detail::shape_key("ear", 64, 32), "S64x32|ear");
    EXPECT_EQ(gpu::detail::shape_key("", 1, 2), "S1x2|");
}

TEST_F(Canvas, PaintsOncePerKeyAndSize) {
    int calls = 0;
    int seen_w = 0;
    int seen_h = 0;
    auto paint = [&](cairo_t* cr, int w, int h) {
        ++calls;
        seen_w = w;
        seen_h = h;
        EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    };
    // The first request paints once, at exactly the requested size. Shape entries have baseline 0
    // and are stamped with the current frame.
    const gpu::Entry* e = gpu::shape_entry("ear", 64, 32, paint);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen_w, 64);
    EXPECT_EQ(seen_h, 32);
    EXPECT_EQ(e->w, 64);
    EXPECT_EQ(e->h, 32);
    EXPECT_EQ(e->baseline, 0);
    EXPECT_EQ(e->last_used, ctx_->frame);
    EXPECT_EQ(ctx_->cache.count("S64x32|ear"), 1u);

    gpu::begin_frame();
    // Drawing calls with the same key and size reuse the texture and only refresh last_used.
    gpu::shape("ear", 64, 32, paint, 0, 0, 1.f, 0.f);
    gpu::sprite("ear", 64, 32, paint, 0, 0, 10, 10, 0.f, 0.f, 0.f, 1.f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ctx_->cache.at("S64x32|ear").last_used, ctx_->frame);  // stamped on lookup

    // Swapped dimensions and a different name are separate keys, each painted once.
    gpu::shape("ear", 32, 64, paint, 0, 0, 1.f, 0.f);
    gpu::shape("ear2", 64, 32, paint, 0, 0, 1.f, 0.f);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(ctx_->cache.size(), 3u);

    // A zero dimension returns nullptr without calling the painter or adding an entry.
    EXPECT_EQ(gpu::shape_entry("bad", 0, 5, paint), nullptr);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(ctx_->cache.size(), 3u);
}

TEST_F(Canvas, EvictionDropsLeastRecentlyUsedThenByKey) {
    // 401 entries from one frame, ten of them used again in the next.
    for (int i = 0; i < 401; ++i) ASSERT_NE(gpu::shape_entry(name(i), 2, 2, nothing), nullptr);
    EXPECT_EQ(ctx_->cache.size(), 401u);  // eviction only runs before an insertion
    gpu::begin_frame();
    for (int i = 0; i < 10; ++i) gpu::shape_entry(name(i), 2, 2, nothing);
    EXPECT_EQ(ctx_->cache.size(), 401u);

    // This insertion finds 401 entries, over the limit of 400, and evicts 101 first: 401 − 101 + 1
    // = 301. The ten entries touched in the newer frame survive, and of the old frame the smallest
    // keys k010 to k110 go.
    gpu::shape_entry("new", 2, 2, nothing);
    // 101 go: the oldest frame first, and within it the smallest keys.
    EXPECT_EQ(ctx_->cache.size(), 301u);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(cached(ctx_, i)) << i;
    for (int i = 10; i <= 110; ++i) EXPECT_FALSE(cached(ctx_, i)) << i;
    for (int i = 111; i < 401; ++i) EXPECT_TRUE(cached(ctx_, i)) << i;
    EXPECT_EQ(ctx_->cache.count("S2x2|new"), 1u);

    // At or below 400 entries nothing is evicted.
    for (int i = 1000; ctx_->cache.size() < 400; ++i) gpu::shape_entry(name(i), 2, 2, nothing);
    gpu::begin_frame();
    // 400 is not over the limit, so this insertion only adds, giving 401.
    gpu::shape_entry("one-more", 2, 2, nothing);
    EXPECT_EQ(ctx_->cache.size(), 401u);
}

TEST_F(Canvas, EvictionSparesEntriesOfTheCurrentFrame) {
    for (int i = 0; i < 50; ++i) gpu::shape_entry(name(i), 2, 2, nothing);
    gpu::begin_frame();
    for (int i = 50; i < 401; ++i) gpu::shape_entry(name(i), 2, 2, nothing);
    // Only 50 entries belong to an older frame, and the other 351 were stamped this frame.
    // Eviction therefore removes just those 50: 401 − 50 + 1 = 352.
    gpu::shape_entry("new", 2, 2, nothing);
    // Of the 101 oldest only the 50 from the earlier frame may go.
    EXPECT_EQ(ctx_->cache.size(), 352u);
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(cached(ctx_, i)) << i;
    for (int i = 50; i < 401; ++i) EXPECT_TRUE(cached(ctx_, i)) << i;

    // Everything from this frame: the cache simply grows.
    for (int i = 401; i < 460; ++i) gpu::shape_entry(name(i), 2, 2, nothing);
    // 352 + 59 = 411: no entries from older frames remain, so each insertion simply adds.
    EXPECT_EQ(ctx_->cache.size(), 411u);
}

TEST_F(Canvas, EvictedEntriesArePaintedAgain) {
    int calls = 0;
    auto paint = [&](cairo_t*, int, int) { ++calls; };
    gpu::shape_entry("old", 2, 2, paint);
    gpu::begin_frame();
    // These insertions evict old, the only entry from the earlier frame, so requesting it again
    // calls its painter a second time.
    for (int i = 0; i < 401; ++i) gpu::shape_entry(name(i), 2, 2, nothing);
    EXPECT_EQ(ctx_->cache.count("S2x2|old"), 0u);
    gpu::shape_entry("old", 2, 2, paint);
    EXPECT_EQ(calls, 2);
}

}  // namespace
