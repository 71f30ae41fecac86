// Copying cached textures: the soft dot, paintings at their size, sprites.

#include <algorithm>
#include <cmath>

#include "draw/gpu_internal.h"

namespace gpu {

using detail::C;

namespace {

// The side of a dot painted for a radius: whole pixels, in coarser steps as
// dots grow (a soft dot a pixel larger or smaller looks the same), so that a
// few dozen sizes serve every effect.
int dot_side(float r) {
    const int d = std::max(1, static_cast<int>(std::lround(2.f * r)));
    const int step = d <= 24 ? 1 : d <= 64 ? 2 : d <= 128 ? 4 : 8;
    return (d + step / 2) / step * step;
}

}  // namespace

void dot(float cx, float cy, float r, RGBA c) {
    if (!C->dot || !(r > 0.f) || !(c.a > 0.003f)) return;
    if (C->software) {
        // A software renderer stretches every scaled copy through a picture
        // of its own first; a dot painted at the size drawn is copied pixel
        // for pixel instead, to the whole pixel it lands on.
        const int d = dot_side(r);
        const Entry* e = shape_entry("soft-dot", d, d, detail::paint_dot);
        if (e) {
            const float side = static_cast<float>(d);
            const SDL_FRect dst{std::round(detail::mx(cx - side / 2.f, side)), std::round(cy - side / 2.f), side,
                                side};
            detail::put_texture(e->tex, e->id, detail::tint(c), dst, 0.0, nullptr, SDL_FLIP_NONE, false, e);
            return;
        }
    }
    const SDL_FRect dst{detail::mx(cx - r, 2.f * r), cy - r, 2.f * r, 2.f * r};
    detail::put_texture(C->dot, C->dot_id, detail::tint(c), dst, 0.0, nullptr, SDL_FLIP_NONE, false);
}

void shape(const std::string& key, int w, int h, const Painter& paint,
           float x, float y, float alpha, float angle) {
    if (w <= 0 || h <= 0) return;
    const Entry* e = shape_entry(key, w, h, paint);
    if (!e) return;
    const detail::Tint t = detail::tint({1.f, 1.f, 1.f, alpha});
    const SDL_FRect dst{detail::mx(x, static_cast<float>(w)), y, static_cast<float>(w), static_cast<float>(h)};
    if (detail::mirrored()) {
        const SDL_FPoint centre{w * 0.5f, h * 0.5f};
        detail::put_texture(e->tex, e->id, t, dst, -angle, &centre, SDL_FLIP_HORIZONTAL, true, e);
    } else if (angle == 0.f) {
        detail::put_texture(e->tex, e->id, t, dst, 0.0, nullptr, SDL_FLIP_NONE, false, e);
    } else {
        const SDL_FPoint centre{w * 0.5f, h * 0.5f};
        detail::put_texture(e->tex, e->id, t, dst, angle, &centre, SDL_FLIP_NONE, true, e);
    }
}

void sprite(const std::string& key, int w, int h, const Painter& paint,
            float x, float y, float dw, float dh, float angle, float ax, float ay, float alpha) {
    if (w <= 0 || h <= 0 || !(dw > 0.5f) || !(dh > 0.5f) || !(alpha > 0.003f)) return;
    const Entry* e = shape_entry(key, w, h, paint);
    if (!e) return;
    const detail::Tint t = detail::tint({1.f, 1.f, 1.f, alpha});
    const bool flip = detail::mirrored();
    if (flip) {
        // The reflection of the sprite: anchor and angle reflected too.
        x = C->mirror - x;
        ax = 1.f - ax;
        angle = -angle;
    }
    const SDL_FRect dst{x - ax * dw, y - ay * dh, dw, dh};
    const SDL_FPoint pivot{ax * dw, ay * dh};
    // Unturned and unflipped it is a plain scaled copy, which a software
    // renderer does without turning the picture through a rotation.
    const bool plain = angle == 0.f && !flip;
    detail::put_texture(e->tex, e->id, t, dst, angle, &pivot, flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE, !plain, e);
}

bool cover(const Entry* e, float w, float h) {
    if (!e || !e->tex) return false;
    const bool exact = static_cast<float>(e->w) == w && static_cast<float>(e->h) == h;
    detail::Tint t;
    t.modes = true;
    t.blend = SDL_BLENDMODE_NONE;
    t.scale = exact ? SDL_SCALEMODE_NEAREST : SDL_SCALEMODE_LINEAR;
    const SDL_FRect dst{0.f, 0.f, w, h};
    if (detail::mirrored())
        detail::put_texture(e->tex, e->id, t, dst, 0.0, nullptr, SDL_FLIP_HORIZONTAL, true, e);
    else
        detail::put_texture(e->tex, e->id, t, dst, 0.0, nullptr, SDL_FLIP_NONE, false, e);
    return true;
}

}  // namespace gpu
