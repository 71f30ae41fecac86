// Right-to-left drawing: with a mirror width set, rectangles, dots, strokes,
// paintings and clip rectangles land reflected, paintings flipped, and texts
// stay readable with their anchor on the other side. And labels centred on
// their ink sit in the middle of a chip in every script.

#include <algorithm>
#include <string>

#include "draw/gpu.h"
#include "draw/text.h"
#include "gpu_fixture.h"

namespace {

using gputest::Canvas;

// Lit columns of a row band: the first and one past the last.
struct Span {
    int x0 = 1 << 30, x1 = -1;
};

class Mirror : public Canvas {
protected:
    Span lit_span(int y0, int y1) {
        Span s;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kW; ++x) {
                const gputest::Px p = at(x, y);
                if (p.r + p.g + p.b == 0) continue;
                s.x0 = std::min(s.x0, x);
                s.x1 = std::max(s.x1, x + 1);
            }
        return s;
    }
};

TEST_F(Mirror, GeometryLandsReflected) {
    gpu::set_mirror(static_cast<float>(kW));
    EXPECT_FLOAT_EQ(gpu::mirror(), 96.f);
    EXPECT_FLOAT_EQ(gpu::mirror_x(10.f), 86.f);
    gpu::rect(10.f, 2.f, 20.f, 8.f, {1, 1, 1, 1});
    const float line[] = {4.f, 20.f, 24.f, 20.f};
    gpu::polyline(line, 2, 4.f, {1, 1, 1, 1});
    gpu::vgrad(30.f, 30.f, 10.f, 6.f, {1, 0, 0, 1}, {0, 1, 0, 1});
    gpu::dot(12.f, 50.f, 6.f, {1, 1, 1, 1});
    // A clip in layout coordinates cuts the reflected drawing.
    gpu::clip(0.f, 70.f, 40.f, 20.f);
    gpu::rect(0.f, 60.f, 96.f, 30.f, {1, 1, 1, 1});
    gpu::unclip();
    const Span r = lit_span(2, 10), l = lit_span(19, 22), g = lit_span(30, 36), d = lit_span(49, 52),
               c = lit_span(60, 90);
    EXPECT_EQ(r.x0, 66);
    EXPECT_EQ(r.x1, 86);
    EXPECT_EQ(l.x0, 72);
    EXPECT_EQ(l.x1, 92);
    EXPECT_EQ(g.x0, 56);
    EXPECT_EQ(g.x1, 66);
    EXPECT_NEAR((d.x0 + d.x1) / 2.0, 84.0, 1.0);
    EXPECT_EQ(c.x0, 56);
    EXPECT_EQ(c.x1, 96);
    EXPECT_EQ(lit(0, 60, 96, 70), 0);  // above the clip
    // Off again: drawn where the layout says.
    clear(0, 0, 0);
    gpu::set_mirror(0.f);
    gpu::rect(10.f, 2.f, 20.f, 8.f, {1, 1, 1, 1});
    EXPECT_EQ(lit_span(2, 10).x0, 10);
}

TEST_F(Mirror, PaintingsAreFlippedAndSpritesReflectTheirAnchor) {
    // Left half red, right half green.
    const gpu::Painter halves = [](cairo_t* cr, int w, int h) {
        cairo_set_source_rgba(cr, 1, 0, 0, 1);
        cairo_rectangle(cr, 0, 0, w / 2.0, h);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 0, 1, 0, 1);
        cairo_rectangle(cr, w / 2.0, 0, w / 2.0, h);
        cairo_fill(cr);
    };
    gpu::set_mirror(static_cast<float>(kW));
    gpu::shape("halves", 20, 10, halves, 10.f, 10.f, 1.f, 0.f);
    // Anchored at its left edge in the layout: its right edge on screen.
    gpu::sprite("halves", 20, 10, halves, 10.f, 40.f, 40.f, 10.f, 0.f, 0.f, 0.f, 1.f);
    EXPECT_GT(at(70, 15).g, 200);  // the green half is now on the left
    EXPECT_GT(at(82, 15).r, 200);
    EXPECT_EQ(lit_span(10, 20).x0, 66);
    const Span s = lit_span(40, 50);
    EXPECT_EQ(s.x0, 46);
    EXPECT_EQ(s.x1, 86);
    EXPECT_GT(at(50, 45).g, 200);
    EXPECT_GT(at(82, 45).r, 200);
}

class MirrorText : public Mirror {
protected:
    void SetUp() override {
        Mirror::SetUp();
        if (IsSkipped()) return;
        if (!text::init()) GTEST_SKIP() << "fonts not available";
        text::set_language("en");
    }
};

TEST_F(MirrorText, TextsKeepReadingButSwapTheirAnchor) {
    gpu::set_mirror(static_cast<float>(kW));
    const int w = gpu::text_w("Kiste", 16, false);
    gpu::text("Kiste", 16, false, 6.f, 4.f, {1, 1, 1, 1}, 0);   // left edge at 6: right edge at 90
    gpu::text("Kiste", 16, false, 6.f, 40.f, {1, 1, 1, 1}, 2);  // right edge at 6: left edge at 90
    gpu::text("Kiste", 16, false, 30.f, 70.f, {1, 1, 1, 1}, 1);
    const Span a = lit_span(4, 30), b = lit_span(40, 66), c = lit_span(70, 96);
    EXPECT_LE(a.x1, 90);
    EXPECT_GE(a.x0, 90 - w);
    EXPECT_GE(b.x0, 90);
    EXPECT_NEAR((c.x0 + c.x1) / 2.0, 66.0, 2.0);
    // Not mirrored glyph by glyph: the same picture as unmirrored.
    clear(0, 0, 0);
    gpu::set_mirror(0.f);
    gpu::text("Kiste", 16, false, 90.f - static_cast<float>(w), 4.f, {1, 1, 1, 1}, 0);
    const Span plain = lit_span(4, 30);
    EXPECT_EQ(plain.x0, a.x0);
    EXPECT_EQ(plain.x1, a.x1);
}

// Chip labels in Latin, Arabic, Hebrew, Thai and Devanagari: centred on a
// 28-pixel chip they keep clear of both edges and sit in its middle. Centred
// by the Latin line height instead, the Arabic and Thai labels sit low.
TEST_F(MirrorText, LabelsSitInTheMiddleOfTheirChipInEveryScript) {
    const struct {
        const char* lang;
        std::string label;
    } cases[] = {
        {"en", "Normal"}, {"en", "Strong"}, {"ar", "عادي"}, {"ar", "قوي"}, {"he", "מהירה"},
        {"th", "ปกติ"},    {"th", "สูง"},    {"hi", "सामान्य"}, {"hi", "मज़बूत"},
    };
    for (bool mirrored : {false, true}) {
        gpu::set_mirror(mirrored ? static_cast<float>(kW) : 0.f);
        for (const auto& c : cases) {
            text::set_language(c.lang);
            clear(0, 0, 0);
            const float top = 34.f, h = 28.f, cx = 48.f;
            gpu::text_mid(c.label, 14.f, true, cx, top + h / 2.f, {1, 1, 1, 1});
            int y0 = 1 << 30, y1 = -1;
            for (int y = 0; y < kH; ++y)
                if (lit(0, y, kW, y + 1) > 0) {
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y + 1);
                }
            const Span s = lit_span(0, kH);
            const std::string what = std::string(c.lang) + " " + c.label + (mirrored ? " mirrored" : "");
            ASSERT_GT(y1, y0) << what;
            EXPECT_GE(y0, top + 3.f) << what << ": touches the top";
            EXPECT_LE(y1, top + h - 3.f) << what << ": touches the bottom";
            EXPECT_NEAR((y0 + y1) / 2.0, top + h / 2.0, 2.5) << what;
            EXPECT_NEAR((s.x0 + s.x1) / 2.0, cx, 1.0) << what;
        }
    }
    text::set_language("en");
}

}  // namespace
