// Colour clamping and texture tinting.

#include <algorithm>

#include "draw/gpu_internal.h"

namespace gpu::detail {

namespace {

float clamp01(float v) {
    // NaN ends up as 0, like a value below the range.
    if (!(v > 0.f)) return 0.f;
    return v < 1.f ? v : 1.f;
}

}  // namespace

// Each channel is clamped on its own. For example, {1.5, -0.2, NaN, 0.5} becomes {1, 0, 0, 0.5}.
RGBA col(RGBA c) { return {clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)}; }

// For example, 0.5 gives truncate(127.5 + 0.5) = 128.
uint8_t to_byte(float v) {
    if (!(v >= 0.f)) return 0;
    if (v > 1.f) return 255;
    return static_cast<uint8_t>(v * 255.f + 0.5f);
}

// The colour bytes carry the clamped alpha, matching premultiplied textures. For example, {1, 0.5,
// 0, 0.5} gives mod {128, 64, 0, 128}.
Tint tint(RGBA c) {
    const float a = clamp01(c.a);
    Tint t;
    t.mod[0] = to_byte(c.r * a);
    t.mod[1] = to_byte(c.g * a);
    t.mod[2] = to_byte(c.b * a);
    t.mod[3] = to_byte(a);
    return t;
}

void apply_tint(SDL_Texture* tex, const Tint& t) {
    SDL_SetTextureColorMod(tex, t.mod[0], t.mod[1], t.mod[2]);
    SDL_SetTextureAlphaMod(tex, t.mod[3]);
    if (t.modes) {
        SDL_SetTextureBlendMode(tex, t.blend);
        SDL_SetTextureScaleMode(tex, t.scale);
    }
}

}  // namespace gpu::detail
