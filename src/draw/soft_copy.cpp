// Copying a picture by hand onto a 32-bit surface: the pixel loops. Colour
// channels are handled two at a time in one 32-bit word (red and blue, alpha
// and green), each in a 16-bit lane.

#include "draw/soft_copy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gpu::soft {

namespace {

constexpr uint32_t kRB = 0x00FF00FFu;

// a * (256 - w) + b * w over 256, per channel; w in 0..255.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((a & kRB) * iw + (b & kRB) * w) >> 8) & kRB;
    const uint32_t ag = (((a >> 8) & kRB) * iw + ((b >> 8) & kRB) * w) & ~kRB;
    return rb | ag;
}

// x * m / 255, rounded; x and m in 0..255.
inline uint32_t mul8(uint32_t x, uint32_t m) {
    x = x * m + 128;
    return (x + (x >> 8)) >> 8;
}

inline uint32_t tinted(uint32_t c, const uint8_t* mod) {
    return mul8(c >> 24, mod[3]) << 24 | mul8((c >> 16) & 255, mod[0]) << 16 | mul8((c >> 8) & 255, mod[1]) << 8 |
           mul8(c & 255, mod[2]);
}

// Premultiplied s over d. No channel of s exceeds its alpha, so no sum
// carries into the next channel.
inline uint32_t over(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    const uint32_t ia = 255 - a;
    uint32_t rb = (d & kRB) * ia + 0x00800080u;
    rb = ((rb + ((rb >> 8) & kRB)) >> 8) & kRB;
    uint32_t ag = ((d >> 8) & kRB) * ia + 0x00800080u;
    ag = (ag + ((ag >> 8) & kRB)) & ~kRB;
    return s + (rb | ag);
}

bool plain_tint(const uint8_t* mod) { return mod[0] == 255 && mod[1] == 255 && mod[2] == 255 && mod[3] == 255; }

// Pixel for pixel: the picture at its own size on a whole-pixel position.
void copy_unscaled(const Pixels& out, const SDL_Rect& r, const Pixels& src, int ox, int oy, const uint8_t* mod) {
    const bool tint = !plain_tint(mod);
    // White pictures (the soft dot), tinted, over a large area: each of their
    // pixels is its alpha in all four channels, so the tint is looked up.
    uint32_t grey[256];
    const bool lookup = tint && static_cast<long>(r.w) * r.h >= 1024;
    if (lookup)
        for (uint32_t a = 0; a < 256; ++a) grey[a] = tinted(a * 0x01010101u, mod);
    for (int y = r.y; y < r.y + r.h; ++y) {
        uint32_t* d = out.px + static_cast<std::ptrdiff_t>(y) * out.stride + r.x;
        const uint32_t* s = src.px + static_cast<std::ptrdiff_t>(y - oy) * src.stride + (r.x - ox);
        if (!tint) {
            for (int i = 0; i < r.w; ++i) d[i] = over(s[i], d[i]);
        } else if (lookup) {
            for (int i = 0; i < r.w; ++i) {
                const uint32_t c = s[i], a = c >> 24;
                d[i] = over(c == a * 0x01010101u ? grey[a] : tinted(c, mod), d[i]);
            }
        } else {
            for (int i = 0; i < r.w; ++i) d[i] = over(tinted(s[i], mod), d[i]);
        }
    }
}

// The picture's pixel (x, y), transparent outside it.
inline uint32_t texel(const Pixels& s, int x, int y) {
    if (x < 0 || y < 0 || x >= s.w || y >= s.h) return 0;
    return s.px[static_cast<std::ptrdiff_t>(y) * s.stride + x];
}

// Bilinear sample at 16.16 texel coordinates (texel centres on whole numbers).
inline uint32_t sample(const Pixels& s, int32_t u, int32_t v) {
    const int x = u >> 16, y = v >> 16;
    const uint32_t wx = (static_cast<uint32_t>(u) >> 8) & 255, wy = (static_cast<uint32_t>(v) >> 8) & 255;
    uint32_t t00, t10, t01, t11;
    if (static_cast<unsigned>(x) < static_cast<unsigned>(s.w - 1) &&
        static_cast<unsigned>(y) < static_cast<unsigned>(s.h - 1)) {
        const uint32_t* p = s.px + static_cast<std::ptrdiff_t>(y) * s.stride + x;
        t00 = p[0], t10 = p[1], t01 = p[s.stride], t11 = p[s.stride + 1];
    } else {
        t00 = texel(s, x, y), t10 = texel(s, x + 1, y), t01 = texel(s, x, y + 1), t11 = texel(s, x + 1, y + 1);
    }
    // Clear corners of a picture and flat areas need no filtering.
    if ((t00 | t10 | t01 | t11) == 0) return 0;
    if (t00 == t10 && t00 == t01 && t00 == t11) return t00;
    return mix(mix(t00, t10, wx), mix(t01, t11, wx), wy);
}

int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

// Narrows [i0, i1) to the steps i at which lo <= a + i * step < hi; false
// when nothing is left.
bool span(int64_t a, int64_t step, int64_t lo, int64_t hi, int& i0, int& i1) {
    if (step == 0) return a >= lo && a < hi && i0 < i1;
    // lo - a <= i * step <= hi - 1 - a
    int64_t first, last;
    if (step > 0)
        first = ceil_div(lo - a, step), last = floor_div(hi - 1 - a, step);
    else
        first = ceil_div(hi - 1 - a, step), last = floor_div(lo - a, step);
    const int64_t lo_i = std::clamp<int64_t>(first, i0, i1);
    const int64_t hi_i = std::clamp<int64_t>(last + 1, lo_i, i1);
    i0 = static_cast<int>(lo_i);
    i1 = static_cast<int>(hi_i);
    return i0 < i1;
}

}  // namespace

bool copy(const Pixels& out, const SDL_Rect& clip, const Pixels& src, const Placement& p) {
    // At its own size and unturned a picture lands on whole pixels, cut
    // towards zero as SDL puts it.
    const bool at_size = p.angle == 0.0 && !p.flip && p.dst.w == static_cast<float>(src.w) &&
                         p.dst.h == static_cast<float>(src.h) && std::fabs(p.dst.x) < 1e7f &&
                         std::fabs(p.dst.y) < 1e7f;
    if (p.opaque && (!at_size || !plain_tint(p.mod))) return false;
    if (!out.px || !src.px || src.w <= 0 || src.h <= 0 || !(p.dst.w > 0.f) || !(p.dst.h > 0.f)) return true;
    if (!std::isfinite(p.dst.x) || !std::isfinite(p.dst.y) || !std::isfinite(p.dst.w) || !std::isfinite(p.dst.h) ||
        !std::isfinite(p.angle))
        return true;
    const SDL_Rect all{0, 0, out.w, out.h};
    SDL_Rect area;
    if (!SDL_GetRectIntersection(&all, &clip, &area)) return true;

    if (at_size) {
        const int x = static_cast<int>(p.dst.x), y = static_cast<int>(p.dst.y);
        if (p.opaque) {
            replace(out, area, src, x, y);
            return true;
        }
        const SDL_Rect at{x, y, src.w, src.h};
        SDL_Rect r;
        if (SDL_GetRectIntersection(&at, &area, &r)) copy_unscaled(out, r, src, x, y, p.mod);
        return true;
    }

    // Screen = P + R (l - pivot) for l in the destination rectangle, R
    // turning clockwise on screen (y points down); back: l = pivot + R^-1 (q - P).
    const double a = p.angle * 3.14159265358979323846 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double Px = static_cast<double>(p.dst.x) + p.pivot.x, Py = static_cast<double>(p.dst.y) + p.pivot.y;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (double lx : {0.0, static_cast<double>(p.dst.w)})
        for (double ly : {0.0, static_cast<double>(p.dst.h)}) {
            const double sx = Px + c * (lx - p.pivot.x) - s * (ly - p.pivot.y);
            const double sy = Py + s * (lx - p.pivot.x) + c * (ly - p.pivot.y);
            x0 = std::min(x0, sx), x1 = std::max(x1, sx);
            y0 = std::min(y0, sy), y1 = std::max(y1, sy);
        }
    const double lim = 1 << 24;
    const SDL_Rect box{static_cast<int>(std::floor(std::max(x0, -lim))) - 1,
                       static_cast<int>(std::floor(std::max(y0, -lim))) - 1,
                       static_cast<int>(std::ceil(std::min(x1, lim)) - std::floor(std::max(x0, -lim))) + 3,
                       static_cast<int>(std::ceil(std::min(y1, lim)) - std::floor(std::max(y0, -lim))) + 3};
    SDL_Rect r;
    if (!SDL_GetRectIntersection(&box, &area, &r)) return true;

    // Texel coordinates: u = l.x * kx (mirrored: w - l.x * kx), v = l.y * ky,
    // less half a texel so that texel centres fall on whole numbers.
    const double kx = src.w / static_cast<double>(p.dst.w), ky = src.h / static_cast<double>(p.dst.h);
    const double fx = p.flip ? -1.0 : 1.0;
    const double dudx = fx * c * kx, dvdx = -s * ky;
    // A picture squeezed to a 256th of its size or less shows nothing.
    if (std::fabs(dudx) > 256.0 || std::fabs(dvdx) > 256.0) return true;
    auto u_at = [&](double X, double Y) {
        const double lx = p.pivot.x + c * (X - Px) + s * (Y - Py);
        return (p.flip ? src.w - lx * kx : lx * kx) - 0.5;
    };
    auto v_at = [&](double X, double Y) {
        const double ly = p.pivot.y - s * (X - Px) + c * (Y - Py);
        return ly * ky - 0.5;
    };
    // 16.16 fixed point in 64 bits: no position on a screen overflows it.
    const auto fixed = [](double v) { return static_cast<int64_t>(std::llround(v * 65536.0)); };
    const int64_t du = fixed(dudx), dv = fixed(dvdx);
    const int64_t lo = -65536, hi_u = static_cast<int64_t>(src.w) << 16, hi_v = static_cast<int64_t>(src.h) << 16;
    const bool tint = !plain_tint(p.mod);
    const double X0 = r.x + 0.5;
    for (int y = r.y; y < r.y + r.h; ++y) {
        const double Y = y + 0.5;
        const int64_t U0 = fixed(u_at(X0, Y)), V0 = fixed(v_at(X0, Y));
        int i0 = 0, i1 = r.w;
        if (!span(U0, du, lo, hi_u, i0, i1) || !span(V0, dv, lo, hi_v, i0, i1)) continue;
        int64_t U = U0 + du * i0, V = V0 + dv * i0;
        uint32_t* d = out.px + static_cast<std::ptrdiff_t>(y) * out.stride + r.x;
        for (int i = i0; i < i1; ++i, U += du, V += dv) {
            uint32_t px = sample(src, static_cast<int32_t>(U), static_cast<int32_t>(V));
            if (px == 0) continue;
            if (tint) px = tinted(px, p.mod);
            d[i] = over(px, d[i]);
        }
    }
    return true;
}

void replace(const Pixels& out, const SDL_Rect& clip, const Pixels& src, int x, int y) {
    if (!out.px || !src.px) return;
    const SDL_Rect all{0, 0, out.w, out.h}, at{x, y, src.w, src.h};
    SDL_Rect area, r;
    if (!SDL_GetRectIntersection(&all, &clip, &area) || !SDL_GetRectIntersection(&at, &area, &r)) return;
    for (int row = r.y; row < r.y + r.h; ++row)
        std::memcpy(out.px + static_cast<std::ptrdiff_t>(row) * out.stride + r.x,
                    src.px + static_cast<std::ptrdiff_t>(row - y) * src.stride + (r.x - x),
                    static_cast<std::size_t>(r.w) * 4);
}

}  // namespace gpu::soft
