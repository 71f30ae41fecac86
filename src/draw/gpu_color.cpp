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

RGBA col(RGBA c) { return {clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)}; }

uint8_t to_byte(float v) {
    if (!(v >= 0.f)) return 0;
    if (v > 1.f) return 255;
    return static_cast<uint8_t>(v * 255.f + 0.5f);
}

void set_mod(SDL_Texture* tex, RGBA c) {
    const float a = clamp01(c.a);
    SDL_SetTextureColorMod(tex, to_byte(c.r * a), to_byte(c.g * a), to_byte(c.b * a));
    SDL_SetTextureAlphaMod(tex, to_byte(a));
}

}  // namespace gpu::detail
