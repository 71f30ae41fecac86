#pragma once
// Copying a picture onto a 32-bit surface by hand, for SDL's software
// renderer: scaled, turned about a pivot and mirrored in one pass, filtered
// bilinearly, clipped, tinted and blended over what is there. SDL does the
// same through temporary pictures (stretch, turn, then blend), which costs
// several times more. Pure pixel work; knows nothing of renderers.

#include <cstdint>

#include <SDL3/SDL_rect.h>

namespace gpu::soft {

// Premultiplied ARGB pixels (0xAARRGGBB in a 32-bit word), rows `stride`
// pixels apart.
struct Pixels {
    uint32_t* px = nullptr;
    int w = 0, h = 0;
    int stride = 0;
};

// How a picture lands: it fills `dst` (screen pixels), mirrored left to
// right first when `flip`, then turned by `angle` degrees clockwise about
// `pivot` (relative to dst's top-left corner), as SDL_RenderTextureRotated
// places it. `mod` multiplies red, green, blue and alpha (255: unchanged).
// An `opaque` picture replaces what is there instead of being blended over
// it; it is drawn only at its own size, unturned and untinted.
struct Placement {
    SDL_FRect dst{};
    double angle = 0.0;
    SDL_FPoint pivot{};
    bool flip = false;
    uint8_t mod[4] = {255, 255, 255, 255};
    bool opaque = false;
};

// Blends `src` placed by `p` over `out` (premultiplied "over"; the top byte
// of a target without alpha takes part but means nothing), changing only
// pixels inside `clip`. False, with nothing drawn, for an opaque placement
// it does not draw.
bool copy(const Pixels& out, const SDL_Rect& clip, const Pixels& src, const Placement& p);

// Puts `src` with its top-left corner at (x, y) in place of what is there,
// inside `clip` (an opaque picture copied without blending).
void replace(const Pixels& out, const SDL_Rect& clip, const Pixels& src, int x, int y);

}  // namespace gpu::soft
