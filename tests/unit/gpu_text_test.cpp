// Text through the texture cache, with the embedded fonts.

#include <string>

#include "draw/gpu.h"
#include "draw/gpu_internal.h"
#include "draw/text.h"
#include "gpu_fixture.h"

namespace {

// Fixture built on gputest::Canvas: each test is skipped, not failed, when text::init() reports no
// fonts, and only after that is the text language set to "en".
class GpuText : public gputest::Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        if (!text::init()) GTEST_SKIP() << "fonts not available";
        text::set_language("en");
    }

    struct Box {
        // Bounds start inverted (x0 and y0 at 1 << 30, x1 and y1 at -1) so the first lit pixel
        // sets all four through min and max; while n is 0 the bounds stay inverted and say
        // nothing.
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, n = 0;
    };
    // Scans every pixel of the kW by kH canvas through at() and returns the inclusive bounding box
    // and count of the pixels that are not black.
    Box ink() {
        Box b;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const gputest::Px p = at(x, y);
                // Only r, g and b are summed, so a pixel with any colour counts as ink whatever
                // its alpha.
                if (p.r + p.g + p.b == 0) continue;
                ++b.n;
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
        return b;
    }
};

TEST_F(GpuText, InkStaysInsideTheTextBox) {
    const int w = gpu::text_w("Hoppel", 16, false);
    const gpu::Entry* e = gpu::detail::text_entry("Hoppel", 16, false);
    ASSERT_NE(e, nullptr);
    // text_w and the cached entry must agree, because the ink bounds below are checked against
    // e->w and e->h.
    EXPECT_EQ(w, e->w);
    EXPECT_EQ(w, text::measure("Hoppel", 16, false) + 3);  // the line's padding
    EXPECT_GT(e->baseline, 0);
    EXPECT_LT(e->baseline, e->h);

    gpu::text("Hoppel", 16, false, 10.4f, 20.4f, {1, 1, 1, 1}, 0);
    const Box b = ink();
    // Requiring more than 20 lit pixels keeps an empty draw from passing, since an empty Box has
    // x1 and y1 at -1 and would satisfy every upper-bound check.
    ASSERT_GT(b.n, 20);
    EXPECT_GE(b.x0, 10);  // whole-pixel placement at (10, 20)
    EXPECT_GE(b.y0, 20);
    EXPECT_LT(b.x1, 10 + e->w);
    EXPECT_LT(b.y1, 20 + e->h);
    // Bounds the other side: ink begins at most 3 pixels in and reaches past the middle of the
    // entry, so the text is neither shifted nor squeezed.
    EXPECT_LE(b.x0, 13);
    EXPECT_GT(b.x1, 10 + e->w / 2);
}

// Alignment 2 puts the right edge at x, so ink ends before 60 and starts no earlier than 60 - w;
// the red tint must leave g and b at zero over the whole ink box.
TEST_F(GpuText, AlignmentMovesTheBoxAndColourTints) {
    const int w = gpu::text_w("Kiste", 16, true);
    gpu::text("Kiste", 16, true, 60, 10, {1, 0, 0, 1}, 2);
    Box right = ink();
    ASSERT_GT(right.n, 0);
    EXPECT_LT(right.x1, 60);
    EXPECT_GE(right.x0, 60 - w);
    for (int y = right.y0; y <= right.y1; ++y)
        for (int x = right.x0; x <= right.x1; ++x) {
            EXPECT_EQ(at(x, y).g, 0);
            EXPECT_EQ(at(x, y).b, 0);
        }

    clear(0, 0, 0);
    gpu::text("Kiste", 16, true, 48, 10, {1, 1, 1, 1}, 1);
    Box centre = ink();
    // Alignment 1 centres on x, and (w + 1) / 2 rounds the half-width up, so for w = 41 the ink
    // must lie in [27, 69).
    EXPECT_GE(centre.x0, 48 - (w + 1) / 2);
    EXPECT_LT(centre.x1, 48 + (w + 1) / 2);

    clear(0, 0, 0);
    gpu::text("Kiste", 16, true, 48, 10, {1, 1, 1, 1}, 7);  // unknown: left
    EXPECT_GE(ink().x0, 48);
}

// Two draws of the same text, size and weight at different positions share one entry; the key
// holds the scaled size with two decimals, then r or b, then the text, so after
// set_text_scale(1.25f) size 13 becomes "T16.50r".
TEST_F(GpuText, OneTexturePerTextSizeAndWeight) {
    gpu::text("Hallo", 13, false, 0, 0, {1, 1, 1, 1}, 0);
    gpu::text("Hallo", 13, false, 0, 30, {1, 1, 1, 1}, 0);
    EXPECT_EQ(ctx_->cache.size(), 1u);
    EXPECT_EQ(ctx_->cache.count("T13.00r|Hallo"), 1u);
    gpu::text("Hallo", 13, true, 0, 0, {1, 1, 1, 1}, 0);
    EXPECT_EQ(ctx_->cache.count("T13.00b|Hallo"), 1u);
    gpu::set_text_scale(1.25f);
    gpu::text("Hallo", 13, false, 0, 0, {1, 1, 1, 1}, 0);
    EXPECT_EQ(ctx_->cache.count("T16.50r|Hallo"), 1u);
    EXPECT_EQ(ctx_->cache.size(), 3u);
    EXPECT_GT(gpu::text_w("Hallo", 13, false), ctx_->cache.at("T13.00r|Hallo").w);
    EXPECT_EQ(gpu::text_h(13), text::line_height(16.5f));
}

TEST_F(GpuText, EmptyTextDrawsNothingButMeasuresThePadding) {
    gpu::text("", 13, false, 0, 0, {1, 1, 1, 1}, 0);
    EXPECT_TRUE(ctx_->cache.empty());
    EXPECT_EQ(lit(0, 0, kW, kH), 0);
    // The empty string adds no cache entry and lights no pixel, yet text_w still reports the 3
    // pixels of padding that the first test adds to text::measure.
    EXPECT_EQ(gpu::text_w("", 13, false), 3);
}

}  // namespace

// The layout check records a text only when it leaves the innermost box,
// and forgets everything at the next frame.
TEST_F(GpuText, TextsOutsideTheirBoxAreRecorded) {
    const int w = gpu::text_w("Hase", 14.f, false);
    ASSERT_GT(w, 0);
    // The inner box is w + 4 wide from x = 10, so a text at 12 ends at 12 + w, inside, while one
    // at 20 ends 6 pixels beyond; each record carries the text's x and the bounds of the box it
    // left.
    gpu::push_box(0, 0, 96, 96);
    gpu::push_box(10, 10, static_cast<float>(w) + 4.f, 40);
    gpu::text("Hase", 14.f, false, 12, 12, {1, 1, 1, 1}, 0);  // inside
    gpu::text("Hase", 14.f, false, 20, 12, {1, 1, 1, 1}, 0);  // sticks out on the right
    gpu::pop_box();
    // After the pop the 96-wide outer box is innermost: x = 40 fits while w stays at most 56, and
    // x = -3 leaves it on the left.
    gpu::text("Hase", 14.f, false, 40, 12, {1, 1, 1, 1}, 0);  // inside the outer box
    gpu::text("Hase", 14.f, false, -3, 12, {1, 1, 1, 1}, 0);  // left of the window
    ASSERT_EQ(gpu::strays().size(), 2u);
    EXPECT_FLOAT_EQ(gpu::strays()[0].x, 20.f);
    EXPECT_FLOAT_EQ(gpu::strays()[0].bx, 10.f);
    EXPECT_FLOAT_EQ(gpu::strays()[1].x, -3.f);
    EXPECT_FLOAT_EQ(gpu::strays()[1].bw, 96.f);
    gpu::begin_frame();
    EXPECT_TRUE(gpu::strays().empty());
    // The outer box was never popped, so the empty record here shows that begin_frame also drops
    // the pushed boxes, and that a text drawn with no box is never recorded.
    gpu::text("Hase", 14.f, false, -3, 12, {1, 1, 1, 1}, 0);  // no box pushed
    EXPECT_TRUE(gpu::strays().empty());
}
