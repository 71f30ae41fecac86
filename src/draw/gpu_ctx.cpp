// Drawing contexts: one per renderer, the current one, frames.

#include <algorithm>
#include <cmath>
#include <string>

#include <cairo.h>

#include "draw/gpu_internal.h"

namespace gpu {

namespace detail {
// begin_frame, push_box, pop_box and strays dereference C without a check, so they need a current
// context.
Ctx* C = nullptr;
SDL_BlendMode g_premul = SDL_BLENDMODE_BLEND_PREMULTIPLIED;

// The soft dot: white, opaque in the middle, fading to nothing at the rim.
void paint_dot(cairo_t* cr, int w, int h) {
    // The radius is the nearer edge's distance, so the fade ends there and padding keeps the
    // corners transparent. At 128 x 128, alpha is 0.55 at 22.4 px from the centre.
    const double cx = w / 2.0, cy = h / 2.0;
    cairo_pattern_t* pat = cairo_pattern_create_radial(cx, cy, 0.0, cx, cy, std::min(cx, cy));
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    cairo_pattern_add_color_stop_rgba(pat, 0.0, 1, 1, 1, 1.0);
    cairo_pattern_add_color_stop_rgba(pat, 0.35, 1, 1, 1, 0.55);
    cairo_pattern_add_color_stop_rgba(pat, 1.0, 1, 1, 1, 0.0);
    cairo_set_source(cr, pat);
    cairo_paint(cr);
    cairo_pattern_destroy(pat);
}
}  // namespace detail

using detail::C;

namespace {

constexpr int kDotSize = 128;

}  // namespace

Ctx* create(SDL_Renderer* renderer) {
    Ctx* prev = C;
    Ctx* ctx = new Ctx;
    ctx->renderer = renderer;
    C = ctx;
    // Composed before the dot is made, so the dot texture gets this premultiplied mode too.
    detail::g_premul = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    if (renderer) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        const char* name = SDL_GetRendererName(renderer);
        // This flag decides whether shape_entry keeps pixel copies.
        ctx->software = name && std::string(name) == SDL_SOFTWARE_RENDERER;
        ctx->dot = detail::painted_texture(renderer, kDotSize, kDotSize, detail::paint_dot, nullptr);
        // The dot's id comes from the same counter as the cache entries, so it never equals an
        // entry id of this context.
        ctx->dot_id = ctx->next_id++;
    }
    // A context that was current before is restored; with none, the new context stays current.
    if (prev) C = prev;
    return ctx;
}

void destroy(Ctx* ctx) {
    if (!ctx) return;
    for (auto& kv : ctx->cache) {
        if (kv.second.tex) SDL_DestroyTexture(kv.second.tex);
    }
    ctx->cache.clear();
    if (ctx->dot) SDL_DestroyTexture(ctx->dot);
    ctx->dot = nullptr;
    detail::drop_recording(*ctx);
    // C is reset only when it was this context, so destroying another context leaves the current
    // one alone.
    if (C == ctx) C = nullptr;
    delete ctx;
}

void use(Ctx* ctx) { C = ctx; }

Ctx* current() { return C; }

SDL_Renderer* renderer() { return C ? C->renderer : nullptr; }

void begin_frame() {
    // Entries stamped with earlier frames become evictable once the counter moves on.
    ++C->frame;
    C->boxes.clear();
    C->strays.clear();
}

void push_box(float x, float y, float w, float h) { C->boxes.push_back({detail::mx(x, w), y, w, h}); }

void set_mirror(float width) {
    // A zero, negative or NaN width turns mirroring off.
    if (C) C->mirror = width > 0.f ? width : 0.f;
}

float mirror() { return C ? C->mirror : 0.f; }

void clip(float x, float y, float w, float h) {
    const float left = detail::mx(x, w);
    // Edges are rounded outwards so every touched pixel stays inside. For example, left 10.5 with
    // w 3 gives x 10 and width ceil(13.5) - 10 = 4.
    const SDL_Rect r{static_cast<int>(std::floor(left)), static_cast<int>(std::floor(y)),
                     static_cast<int>(std::ceil(left + w) - std::floor(left)),
                     static_cast<int>(std::ceil(y + h) - std::floor(y))};
    detail::put_clip(&r);
}

void unclip() { detail::put_clip(nullptr); }

// With w = 0 a point is reflected: mirror 800 and x 100 give 700.
float mirror_x(float x) { return detail::mx(x, 0.f); }

void pop_box() {
    if (!C->boxes.empty()) C->boxes.pop_back();
}

const std::vector<Stray>& strays() { return C->strays; }

}  // namespace gpu
