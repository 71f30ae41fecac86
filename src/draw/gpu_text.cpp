// Text through the texture cache, and the global text scale.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "draw/gpu_internal.h"
#include "draw/text.h"

namespace gpu {

using detail::C;

namespace {

// This multiplier is applied to every text size through effective_px. set_text_scale keeps it
// within [0.5, 3].
float g_text_scale = 1.0f;

}  // namespace

void set_text_scale(float s) {
    // NaN becomes 1 and other values are clamped: 5 gives 3. A new scale changes every effective
    // size, so later lookups use new cache keys.
    if (std::isnan(s)) s = 1.0f;
    g_text_scale = s < 0.5f ? 0.5f : (s > 3.0f ? 3.0f : s);
}

float text_scale() { return g_text_scale; }

namespace detail {

// Sizes are rounded to half pixels: 13 px at scale 1.25 is 16.25, doubled to 32.5, rounded to 33,
// so 16.5.
float effective_px(float px) { return std::roundf(px * g_text_scale * 2.0f) * 0.5f; }

// For 16.5 px bold "Hi" the key is "T16.50b|Hi". The text comes last, after the separator.
std::string text_key(const std::string& s, float px_eff, bool bold) {
    // to_chars instead of printf: the key must not depend on the C locale.
    char num[64];
    auto res = std::to_chars(num, num + sizeof num, px_eff, std::chars_format::fixed, 2);
    std::string k = "T";
    k.append(num, res.ec == std::errc() ? res.ptr : num);
    k += bold ? 'b' : 'r';
    k += '|';
    k += s;
    return k;
}

// A hit marks the entry as used this frame. A miss renders the text and inserts it. On an empty
// bitmap, short coverage or a failed texture it returns nullptr and caches nothing, so the next
// call tries again.
const Entry* text_entry(const std::string& s, float px, bool bold) {
    const float pe = effective_px(px);
    const std::string k = text_key(s, pe, bold);
    auto it = C->cache.find(k);
    if (it != C->cache.end()) {
        it->second.last_used = C->frame;
        return &it->second;
    }
    const text::Bitmap bm = text::render(s, pe, bold);
    if (bm.w <= 0 || bm.h <= 0) return nullptr;
    const std::size_t n = static_cast<std::size_t>(bm.w) * static_cast<std::size_t>(bm.h);
    if (bm.alpha.size() < n) return nullptr;
    // Coverage v becomes premultiplied white with alpha v: all four bytes v.
    std::vector<uint32_t> px32(n);
    // For example, coverage 0x80 gives 0x80808080.
    for (std::size_t i = 0; i < n; ++i) px32[i] = 0x01010101u * bm.alpha[i];
    SDL_Texture* tex = make_texture(C->renderer, px32.data(), bm.w, bm.h, 4 * bm.w);
    if (!tex) return nullptr;
    insert(*C, k, tex, bm.w, bm.h, bm.baseline);
    Entry& e = C->cache[k];
    e.ink = ink_of(bm.alpha.data(), bm.w, bm.h, bm.baseline);
    return &e;
}

// Computes the bounding box of nonzero coverage, with right and bottom exclusive. Ink only at (3,
// 2) and (5, 6) gives left 3, right 6, top 2 and bottom 7. With no ink, left and top are reset to
// 0.
Ink ink_of(const uint8_t* alpha, int w, int h, int baseline) {
    Ink k;
    k.baseline = baseline;
    k.left = w;
    k.top = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (alpha[static_cast<std::size_t>(y) * w + x] != 0) {
                k.left = std::min(k.left, x);
                k.right = std::max(k.right, x + 1);
                k.top = std::min(k.top, y);
                k.bottom = std::max(k.bottom, y + 1);
            }
    if (k.right == 0) k.left = k.top = 0;  // nothing inked
    return k;
}

}  // namespace detail

int text_h(float px) { return text::line_height(detail::effective_px(px)); }

// Returns the bitmap width, which text::render makes three columns wider than measure's rounded
// advance, or 0 when nothing renders.
int text_w(const std::string& s, float px, bool bold) {
    const Entry* e = detail::text_entry(s, px, bold);
    return e ? e->w : 0;
}

int text_box_h(const std::string& s, float px, bool bold) {
    // Empty text or failed rendering falls back to the line height.
    const Entry* e = s.empty() ? nullptr : detail::text_entry(s, px, bold);
    return e ? e->h : text_h(px);
}

Ink text_ink(const std::string& s, float px, bool bold) {
    const Entry* e = s.empty() ? nullptr : detail::text_entry(s, px, bold);
    return e ? e->ink : Ink{};
}

// Returns the top y that puts the ink's centre at cy, with ink below the baseline counted at half
// weight. Ink top 4, baseline 16 and bottom 20 give low 18 and cy - 11. Without ink, the line box
// is centred.
float text_centre_y(const std::string& s, float px, bool bold, float cy) {
    const Entry* e = s.empty() ? nullptr : detail::text_entry(s, px, bold);
    if (!e || e->ink.bottom <= e->ink.top) return cy - static_cast<float>(text_h(px)) / 2.f;
    const float top = static_cast<float>(e->ink.top);
    const float base = static_cast<float>(e->ink.baseline);
    const float bottom = static_cast<float>(e->ink.bottom);
    // Below the baseline counts half; ink that stays above it counts whole.
    const float low = bottom > base ? base + 0.5f * (bottom - base) : bottom;
    return cy - 0.5f * (top + low);
}

namespace {

// Copies a text picture with its top-left at (x, y) in screen pixels,
// noting it when it leaves the innermost pushed box.
void put(const std::string& s, const Entry* e, float x, float y, RGBA c) {
    // The copy is drawn either way. One lying more than half a pixel outside the innermost box is
    // also recorded in strays.
    const SDL_FRect dst{std::roundf(x), std::roundf(y), static_cast<float>(e->w), static_cast<float>(e->h)};
    if (!C->boxes.empty()) {
        const auto& b = C->boxes.back();
        constexpr float slack = 0.5f;
        if (dst.x < b[0] - slack || dst.y < b[1] - slack || dst.x + dst.w > b[0] + b[2] + slack ||
            dst.y + dst.h > b[1] + b[3] + slack)
            C->strays.push_back({s, dst.x, dst.y, dst.w, dst.h, b[0], b[1], b[2], b[3]});
    }
    detail::put_texture(e->tex, e->id, detail::tint(c), dst, 0.0, nullptr, SDL_FLIP_NONE, false);
}

}  // namespace

// align 0 anchors the left edge at x, 1 the centre and 2 the right edge.
void text(const std::string& s, float px, bool bold, float x, float y, RGBA c, int align) {
    if (s.empty()) return;
    const Entry* e = detail::text_entry(s, px, bold);
    if (!e) return;
    if (C->mirror > 0.f) {
        // The text keeps its reading direction; its anchor swaps sides.
        x = C->mirror - x;
        // With mirror 800, x 100 and align 0, the right edge lands at 700.
        align = align == 1 ? 1 : (align == 2 ? 0 : 2);
    }
    float xl = x;
    if (align == 1) xl = x - e->w / 2.0f;
    else if (align == 2) xl = x - static_cast<float>(e->w);
    put(s, e, xl, y, c);
}

void text_mid(const std::string& s, float px, bool bold, float cx, float cy, RGBA c) {
    if (s.empty()) return;
    const Entry* e = detail::text_entry(s, px, bold);
    if (!e) return;
    // Centres the ink horizontally when there is any, and otherwise the whole bitmap.
    const float mid = e->ink.right > e->ink.left ? 0.5f * static_cast<float>(e->ink.left + e->ink.right)
                                                 : 0.5f * static_cast<float>(e->w);
    put(s, e, detail::mx(cx, 0.f) - mid, text_centre_y(s, px, bold, cy), c);
}

}  // namespace gpu
