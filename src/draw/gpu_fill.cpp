// Untextured fills: rectangles and vertical gradients.

#include "draw/gpu_internal.h"

namespace gpu {

using detail::C;

void rect(float x, float y, float w, float h, RGBA c) {
    const RGBA k = detail::col(c);
    const SDL_FRect r{detail::mx(x, w), y, w, h};
    detail::put_fill(r, k);
}

void vgrad(float x, float y, float w, float h, RGBA top, RGBA bottom) {
    x = detail::mx(x, w);
    const RGBA t = detail::col(top);
    const RGBA b = detail::col(bottom);
    const SDL_FColor ct{t.r, t.g, t.b, t.a};
    const SDL_FColor cb{b.r, b.g, b.b, b.a};
    const SDL_Vertex v[4] = {
        {{x, y}, ct, {0.f, 0.f}},
        {{x + w, y}, ct, {0.f, 0.f}},
        {{x + w, y + h}, cb, {0.f, 0.f}},
        {{x, y + h}, cb, {0.f, 0.f}},
    };
    static const int kIdx[6] = {0, 1, 2, 0, 2, 3};
    detail::put_geometry(v, 4, kIdx, 6);
}

}  // namespace gpu
