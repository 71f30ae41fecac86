// Where the drawing calls reach the renderer: straight away, or into the
// frame's recording with the pixels each can touch and a hash of all that
// decides them.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "draw/gpu_recording.h"

namespace gpu {

using detail::C;

namespace {

// Indices per kept piece of a long stroke (16 triangles).
constexpr int kPiece = 48;

// A 64-bit hash over the bytes of plain values, eight at a time.
struct Hash {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    void word(uint64_t w) {
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    template <class T>
    void add(const T& v) {
        const auto* p = reinterpret_cast<const unsigned char*>(&v);
        std::size_t n = sizeof(T);
        for (; n >= 8; n -= 8, p += 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            word(w);
        }
        if (n > 0) {
            uint64_t w = 0;
            std::memcpy(&w, p, n);
            word(w ^ (static_cast<uint64_t>(n) << 56));
        }
    }
};

// The pixels a shape spanning x0..x1, y0..y1 can touch, with a margin for
// filtering and edge coverage. Anything not finite may touch everything.
SDL_Rect bounds(float x0, float y0, float x1, float y1, int pad) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return {-(1 << 24), -(1 << 24), 1 << 25, 1 << 25};
    const float lim = static_cast<float>(1 << 24);
    x0 = std::clamp(x0, -lim, lim), x1 = std::clamp(x1, -lim, lim);
    y0 = std::clamp(y0, -lim, lim), y1 = std::clamp(y1, -lim, lim);
    const int l = static_cast<int>(std::floor(x0)) - pad, t = static_cast<int>(std::floor(y0)) - pad;
    const int r = static_cast<int>(std::ceil(x1)) + pad, b = static_cast<int>(std::ceil(y1)) + pad;
    return {l, t, r - l, b - t};
}

// A rotated copy's box: its corners turned both ways about the pivot (which
// way SDL turns does not matter then).
SDL_Rect rotated_bounds(const SDL_FRect& d, SDL_FPoint pivot, double angle) {
    const float cx = d.x + pivot.x, cy = d.y + pivot.y;
    const float a = static_cast<float>(angle * 3.14159265358979 / 180.0);
    const float c = std::cos(a), s = std::sin(a);
    float x0 = cx, y0 = cy, x1 = cx, y1 = cy;
    const float xs[2] = {d.x - cx, d.x + d.w - cx}, ys[2] = {d.y - cy, d.y + d.h - cy};
    for (float x : xs)
        for (float y : ys)
            for (float sg : {1.f, -1.f}) {
                const float px = cx + x * c - y * s * sg, py = cy + x * s * sg + y * c;
                x0 = std::min(x0, px), x1 = std::max(x1, px);
                y0 = std::min(y0, py), y1 = std::max(y1, py);
            }
    return bounds(x0, y0, x1, y1, 3);
}

bool meet(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect* out) { return SDL_GetRectIntersection(&a, &b, out); }

// Keeps a call with its box and hash; a call that can touch no pixel is dropped.
void keep(Recording& R, Recording::Call& c, SDL_Rect box, Hash& hash) {
    c.clipped = R.clipped;
    c.clip = R.clip;
    if (c.clipped) {
        SDL_Rect cut;
        if (!meet(box, c.clip, &cut)) return;
        box = cut;
        hash.add(c.clip);
    }
    hash.add(static_cast<uint8_t>(c.kind));
    R.calls.push_back(c);
    R.marks.push_back({hash.h, box});
}

}  // namespace

namespace detail {

void put_texture(SDL_Texture* tex, uint64_t id, const Tint& t, const SDL_FRect& dst, double angle,
                 const SDL_FPoint* pivot, SDL_FlipMode flip, bool rotated, const Entry* e) {
    Recording* R = recording();
    if (!R) {
        apply_tint(tex, t);
        if (rotated)
            SDL_RenderTextureRotated(C->renderer, tex, nullptr, &dst, angle, pivot, flip);
        else
            SDL_RenderTexture(C->renderer, tex, nullptr, &dst);
        return;
    }
    Recording::Call c;
    c.kind = Recording::Call::Kind::Texture;
    c.tex = tex;
    c.dst = dst;
    c.angle = angle;
    c.has_pivot = pivot != nullptr;
    c.pivot = pivot ? *pivot : SDL_FPoint{dst.w * 0.5f, dst.h * 0.5f};
    c.rotated = rotated;
    c.flip = flip;
    c.tint = t;
    c.entry = e;
    Hash hash;
    hash.add(id);
    hash.add(dst);
    hash.add(rotated);
    if (rotated) {
        hash.add(angle);
        hash.add(c.pivot);
        hash.add(flip);
    }
    hash.add(t.mod);
    if (t.modes) {
        hash.add(t.blend);
        hash.add(t.scale);
    }
    const SDL_Rect box = rotated && angle != 0.0 ? rotated_bounds(dst, c.pivot, angle)
                                                 : bounds(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h, 2);
    keep(*R, c, box, hash);
}

void put_fill(const SDL_FRect& r, RGBA k) {
    Recording* R = recording();
    if (!R) {
        SDL_SetRenderDrawColorFloat(C->renderer, k.r, k.g, k.b, k.a);
        SDL_RenderFillRect(C->renderer, &r);
        return;
    }
    Recording::Call c;
    c.kind = Recording::Call::Kind::Fill;
    c.dst = r;
    c.fill = {k.r, k.g, k.b, k.a};
    Hash hash;
    hash.add(r);
    hash.add(c.fill);
    keep(*R, c, bounds(r.x, r.y, r.x + r.w, r.y + r.h, 1), hash);
}

void put_geometry(const SDL_Vertex* v, int nv, const int* idx, int ni) {
    Recording* R = recording();
    if (!R) {
        SDL_RenderGeometry(C->renderer, nullptr, v, nv, idx, ni);
        return;
    }
    if (nv <= 0 || ni < 3) return;
    const int v0 = static_cast<int>(R->verts.size());
    R->verts.insert(R->verts.end(), v, v + nv);
    // A long stroke (the zone's marching outline) is kept in pieces with
    // boxes of their own, so that it does not mark all it encloses.
    for (int first = 0; first + 3 <= ni; first += kPiece) {
        const int n = std::min(kPiece, ni - first) / 3 * 3;
        Recording::Call c;
        c.kind = Recording::Call::Kind::Geometry;
        c.v0 = v0;
        c.nv = nv;
        c.i0 = static_cast<int>(R->idx.size());
        c.ni = n;
        Hash hash;
        const SDL_FPoint p0 = v[idx[first]].position;
        float x0 = p0.x, y0 = p0.y, x1 = p0.x, y1 = p0.y;
        for (int i = first; i < first + n; ++i) {
            const SDL_Vertex& q = v[idx[i]];
            R->idx.push_back(idx[i]);
            hash.add(q.position);
            hash.add(q.color);
            x0 = std::min(x0, q.position.x), x1 = std::max(x1, q.position.x);
            y0 = std::min(y0, q.position.y), y1 = std::max(y1, q.position.y);
        }
        keep(*R, c, bounds(x0, y0, x1, y1, 2), hash);
    }
}

void put_clip(const SDL_Rect* r) {
    Recording* R = recording();
    if (!R) {
        SDL_SetRenderClipRect(C->renderer, r);
        return;
    }
    R->clipped = r != nullptr;
    R->clip = r ? *r : SDL_Rect{};
}


}  // namespace detail

}  // namespace gpu
