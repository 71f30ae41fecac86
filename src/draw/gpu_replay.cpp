// Drawing a recorded frame again, only inside the rectangles where it
// differs from the frame before, and the recording's life.

#include "draw/gpu_recording.h"
#include "draw/soft_copy.h"

namespace gpu {

using detail::C;

namespace {

// Rectangles drawn per frame at most: each one is a pass over the calls.
constexpr int kMostRects = 32;

bool meet(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect* out) { return SDL_GetRectIntersection(&a, &b, out); }

// The surface a software renderer draws into, when this file may write its
// pixels too: a plain 32-bit surface.
bool writable(const SDL_Surface* s) {
    return s && (s->format == SDL_PIXELFORMAT_ARGB8888 || s->format == SDL_PIXELFORMAT_XRGB8888) && s->pitch % 4 == 0;
}

// Draws a picture that keeps its pixels by hand, straight into `surface`,
// after whatever the renderer still has queued (`queued`: calls sent to it
// since it last drew). False when it cannot: the renderer draws it then.
bool copy_by_hand(SDL_Renderer* r, SDL_Surface* surface, bool& queued, const Recording::Call& c,
                  const SDL_Rect& clip) {
    if (!surface || !c.entry || c.entry->pixels.empty()) return false;
    // A copy with modes of its own is drawn by hand only when unblended.
    if (c.tint.modes && c.tint.blend != SDL_BLENDMODE_NONE) return false;
    soft::Placement p;
    p.dst = c.dst;
    if (c.rotated) {
        p.angle = c.angle;
        p.pivot = c.pivot;
        p.flip = c.flip == SDL_FLIP_HORIZONTAL;
    }
    for (int i = 0; i < 4; ++i) p.mod[i] = c.tint.mod[i];
    p.opaque = c.tint.modes;
    if (queued) {
        SDL_FlushRenderer(r);
        queued = false;
    }
    const bool lock = SDL_MUSTLOCK(surface);
    if (lock && !SDL_LockSurface(surface)) return false;
    const Entry& e = *c.entry;
    const bool drawn = soft::copy({static_cast<uint32_t*>(surface->pixels), surface->w, surface->h, surface->pitch / 4},
                                  clip, {const_cast<uint32_t*>(e.pixels.data()), e.w, e.h, e.w}, p);
    if (lock) SDL_UnlockSurface(surface);
    return drawn;
}

void issue(SDL_Renderer* r, const Recording& R, const Recording::Call& c) {
    using Kind = Recording::Call::Kind;
    switch (c.kind) {
        case Kind::Texture:
            detail::apply_tint(c.tex, c.tint);
            if (c.rotated)
                SDL_RenderTextureRotated(r, c.tex, nullptr, &c.dst, c.angle, c.has_pivot ? &c.pivot : nullptr, c.flip);
            else
                SDL_RenderTexture(r, c.tex, nullptr, &c.dst);
            break;
        case Kind::Fill:
            SDL_SetRenderDrawColorFloat(r, c.fill.r, c.fill.g, c.fill.b, c.fill.a);
            SDL_RenderFillRect(r, &c.dst);
            break;
        case Kind::Geometry:
            SDL_RenderGeometry(r, nullptr, R.verts.data() + c.v0, c.nv, R.idx.data() + c.i0, c.ni);
            break;
    }
}

}  // namespace

namespace detail {

void drop_recording(Ctx& ctx) {
    delete ctx.rec;
    ctx.rec = nullptr;
}

}  // namespace detail

void record_frame() {
    if (!C) return;
    if (!C->rec) C->rec = new Recording;
    Recording& R = *C->rec;
    R.on = true;
    R.calls.clear();
    R.marks.clear();
    R.verts.clear();
    R.idx.clear();
    R.clipped = false;
}

std::vector<SDL_Rect> finish_frame(int w, int h, SDL_Surface* surface) {
    Recording* R = detail::recording();
    if (!R) return {};
    R->on = false;
    if (w <= 0 || h <= 0) return {};
    std::vector<SDL_Rect> rects;
    if (R->repaint || w != R->w || h != R->h)
        rects.push_back({0, 0, w, h});
    else
        rects = changed_rects(R->last, R->marks, w, h, kMostRects);
    if (rects.size() > 1) {
        std::vector<SDL_Rect> turned;
        for (std::size_t i = 0; i < R->calls.size(); ++i)
            if (R->calls[i].rotated) turned.push_back(R->marks[i].box);
        rects = keep_whole(std::move(rects), turned);
    }
    SDL_Renderer* r = C->renderer;
    if (!writable(surface)) surface = nullptr;
    bool queued = false;
    for (const SDL_Rect& area : rects) {
        SDL_Rect set{};
        bool have = false;
        for (std::size_t i = 0; i < R->calls.size(); ++i) {
            const Recording::Call& c = R->calls[i];
            SDL_Rect cut;
            if (!meet(R->marks[i].box, area, &cut)) continue;
            SDL_Rect clip = area;
            if (c.clipped && !meet(area, c.clip, &clip)) continue;
            if (c.kind == Recording::Call::Kind::Texture && copy_by_hand(r, surface, queued, c, clip)) continue;
            if (!have || !SDL_RectsEqual(&clip, &set)) {
                SDL_SetRenderClipRect(r, &clip);
                set = clip;
                have = true;
            }
            issue(r, *R, c);
            queued = true;
        }
    }
    SDL_SetRenderClipRect(r, nullptr);
    R->last.swap(R->marks);
    R->repaint = false;
    R->w = w;
    R->h = h;
    return rects;
}

void discard_frame() {
    Recording* R = detail::recording();
    if (!R) return;
    R->on = false;
    R->repaint = true;
}

void repaint_all(Ctx* ctx) {
    if (ctx && ctx->rec) ctx->rec->repaint = true;
}

}  // namespace gpu
