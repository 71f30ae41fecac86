// The pet window's outline from drawn pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/x11.h"

namespace {

using app::x11::Span;

// Pixels from a picture of '#' (opaque), '.' (alpha 0) and '+' (alpha 1).
std::vector<std::uint32_t> pixels(const std::vector<const char*>& rows) {
    std::vector<std::uint32_t> px;
    for (const char* r : rows)
        for (const char* c = r; *c; ++c) px.push_back(*c == '#' ? 0xFFFFFFFFu : *c == '+' ? 0x01000000u : 0x00FFFFFFu);
    return px;
}

// Every grid cell covered at most once, and exactly the opaque ones.
std::vector<int> coverage(const std::vector<Span>& spans, int w, int h) {
    std::vector<int> c(static_cast<std::size_t>(w * h), 0);
    for (const Span& s : spans)
        for (int y = s.y; y < s.y + s.h; ++y)
            for (int x = s.x; x < s.x + s.w; ++x) ++c[static_cast<std::size_t>(y * w + x)];
    return c;
}

TEST(AppShape, RunsMergeDownwardAndCoverExactlyTheDrawnPixels) {
    const std::vector<const char*> rows{
        "......",
        ".##.+.",
        ".##.+.",
        "######",
        "#....#",
    };
    const auto px = pixels(rows);
    const auto spans = app::x11::shape_spans(px.data(), 6, 5, 6 * 4, 6, 5);
    const std::vector<Span> want{{1, 1, 2, 2}, {4, 1, 1, 2}, {0, 3, 6, 1}, {0, 4, 1, 1}, {5, 4, 1, 1}};
    EXPECT_EQ(spans, want);
    const auto cov = coverage(spans, 6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(cov[y * 6 + x], rows[y][x] == '.' ? 0 : 1) << x << "," << y;
}

TEST(AppShape, HonoursPitchAndScalesToTheWindow) {
    // 4 x 2 render pixels with a padded pitch, shown in a 2 x 1 window (density 2).
    std::vector<std::uint32_t> px{0, 0, 0xFF000000u, 0xFF000000u, 0xDEADBEEFu,  //
                                  0, 0, 0xFF000000u, 0xFF000000u, 0xDEADBEEFu};
    EXPECT_EQ(app::x11::shape_spans(px.data(), 4, 2, 5 * 4, 2, 1), (std::vector<Span>{{1, 0, 1, 1}}));
    // Fully transparent or degenerate input: no rectangles at all.
    const std::vector<std::uint32_t> clear(16, 0x00FFFFFFu);
    EXPECT_TRUE(app::x11::shape_spans(clear.data(), 4, 4, 16, 4, 4).empty());
    EXPECT_TRUE(app::x11::shape_spans(nullptr, 4, 4, 16, 4, 4).empty());
    EXPECT_TRUE(app::x11::shape_spans(clear.data(), 4, 4, 16, 0, 4).empty());
}

}  // namespace
