// Text through the texture cache, and the global text scale.

#include <charconv>
#include <cmath>
#include <vector>

#include "draw/gpu_internal.h"
#include "draw/text.h"

namespace gpu {

using detail::C;

namespace {

float g_text_scale = 1.0f;

}  // namespace

void set_text_scale(float s) {
    if (std::isnan(s)) s = 1.0f;
    g_text_scale = s < 0.5f ? 0.5f : (s > 3.0f ? 3.0f : s);
}

float text_scale() { return g_text_scale; }

namespace detail {

float effective_px(float px) { return std::roundf(px * g_text_scale * 2.0f) * 0.5f; }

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
    for (std::size_t i = 0; i < n; ++i) px32[i] = 0x01010101u * bm.alpha[i];
    SDL_Texture* tex = make_texture(C->renderer, px32.data(), bm.w, bm.h, 4 * bm.w);
    if (!tex) return nullptr;
    return insert(*C, k, tex, bm.w, bm.h, bm.baseline);
}

}  // namespace detail

int text_h(float px) { return text::line_height(detail::effective_px(px)); }

int text_w(const std::string& s, float px, bool bold) {
    const Entry* e = detail::text_entry(s, px, bold);
    return e ? e->w : 0;
}

int text_box_h(const std::string& s, float px, bool bold) {
    const Entry* e = s.empty() ? nullptr : detail::text_entry(s, px, bold);
    return e ? e->h : text_h(px);
}

void text(const std::string& s, float px, bool bold, float x, float y, RGBA c, int align) {
    if (s.empty()) return;
    const Entry* e = detail::text_entry(s, px, bold);
    if (!e) return;
    float xl = x;
    if (align == 1) xl = x - e->w / 2.0f;
    else if (align == 2) xl = x - static_cast<float>(e->w);
    const SDL_FRect dst{std::roundf(xl), std::roundf(y), static_cast<float>(e->w), static_cast<float>(e->h)};
    if (!C->boxes.empty()) {
        const auto& b = C->boxes.back();
        constexpr float slack = 0.5f;
        if (dst.x < b[0] - slack || dst.y < b[1] - slack || dst.x + dst.w > b[0] + b[2] + slack ||
            dst.y + dst.h > b[1] + b[3] + slack)
            C->strays.push_back({s, dst.x, dst.y, dst.w, dst.h, b[0], b[1], b[2], b[3]});
    }
    detail::set_mod(e->tex, c);
    SDL_RenderTexture(C->renderer, e->tex, nullptr, &dst);
}

}  // namespace gpu
