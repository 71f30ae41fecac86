// Untextured fills: rectangles and vertical gradients.

#include <cmath>

#include "draw/gpu_internal.h"

namespace gpu {

using detail::C;

void rect(float x, float y, float w, float h, RGBA c) {
    const RGBA k = detail::col(c);
    // Edges on whole pixels, rounded: a pixel is filled when its centre lies
    // inside, as a GL renderer fills it; the software renderer would cut
    // fractions off and leave gaps between rectangles that meet.
    const float x0 = std::round(detail::mx(x, w)), y0 = std::round(y);
    const float x1 = std::round(detail::mx(x, w) + w), y1 = std::round(y + h);
    if (!(x1 > x0) || !(y1 > y0)) return;
    detail::put_fill({x0, y0, x1 - x0, y1 - y0}, k);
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
