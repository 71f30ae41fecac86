// Constant-width triangle strips: the geometry behind polylines, arcs and
// dashed outlines.

#include <cmath>

#include "draw/gpu_internal.h"

namespace gpu {

using detail::C;

namespace detail {

// Emits two vertices per point, offset by half the width on either side of the normal to the chord
// from the previous to the next point. A corner therefore gets the averaged direction, with no
// join and no widening.
void band(const std::vector<SDL_FPoint>& pts, const std::vector<RGBA>& cols, float width,
          const std::vector<bool>* mask, bool closed) {
    const std::size_t n = pts.size();
    // Fewer than two points, fewer colours than points, or a short mask draws nothing.
    if (n < 2 || cols.size() < n || (mask && mask->size() < n)) return;

    const float hw = width * 0.5f;
    std::vector<SDL_Vertex> v(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        // On an open strip each end point stands in for its own missing neighbour, so the end
        // normal follows the single adjacent segment.
        const std::size_t prev = i > 0 ? i - 1 : (closed ? n - 1 : i);
        const std::size_t next = i + 1 < n ? i + 1 : (closed ? 0 : i);
        const float dx = pts[next].x - pts[prev].x;
        const float dy = pts[next].y - pts[prev].y;
        const float len = std::sqrt(dx * dx + dy * dy);
        float nx = -dy;
        float ny = dx;
        // Neighbours that coincide leave a zero normal, and both vertices collapse onto the point.
        if (len > 0.f) {
            nx /= len;
            ny /= len;
        }
        const RGBA k = col(cols[i]);
        // Reflected after the normals are taken: the strip is the mirror
        // image of the one it would have been.
        const float px = C->mirror > 0.f ? C->mirror - pts[i].x : pts[i].x;
        // The x of the normal is flipped along with the point, so the offsets are mirrored as
        // well.
        const float sx = C->mirror > 0.f ? -1.f : 1.f;
        const SDL_FColor fc{k.r, k.g, k.b, k.a};
        v[2 * i] = SDL_Vertex{{px + sx * nx * hw, pts[i].y + ny * hw}, fc, {0.f, 0.f}};
        v[2 * i + 1] = SDL_Vertex{{px - sx * nx * hw, pts[i].y - ny * hw}, fc, {0.f, 0.f}};
    }

    std::vector<int> idx;
    const std::size_t segs = closed ? n : n - 1;
    idx.reserve(segs * 6);
    // Each segment becomes two triangles between its end pairs. For three open points the indices
    // are {0, 1, 2, 2, 1, 3} and {2, 3, 4, 4, 3, 5}. Closed strips wrap through the modulo. A
    // masked segment is kept only when both of its ends are set.
    for (std::size_t k = 0; k < segs; ++k) {
        const std::size_t j = (k + 1) % n;
        if (mask && !((*mask)[k] && (*mask)[j])) continue;
        const int a = static_cast<int>(2 * k);
        const int b = static_cast<int>(2 * j);
        idx.insert(idx.end(), {a, a + 1, b, b, a + 1, b + 1});
    }
    if (idx.empty()) return;
    put_geometry(v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

}  // namespace detail

// xy holds n x, y pairs, so 2n floats are read. Every point gets the same colour.
void polyline(const float* xy, int n, float width, RGBA c) {
    if (!xy || n < 2) return;
    std::vector<SDL_FPoint> pts(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) pts[static_cast<std::size_t>(i)] = {xy[2 * i], xy[2 * i + 1]};
    const std::vector<RGBA> cols(pts.size(), c);
    detail::band(pts, cols, width, nullptr, false);
}

}  // namespace gpu
