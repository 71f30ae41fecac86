// The props around the bunny: parcel, documents, stars, sleep letters, the
// level badge and the ogre.
#include <algorithm>
#include <cmath>
#include <string>

#include "draw/bunny.h"
#include "draw/bunny_paint.h"
#include "draw/gpu.h"

namespace bunny {

namespace {

constexpr float kDeg = 3.14159265358979f / 180.f;

// Props with one fixed painting size, scaled by the renderer.
constexpr int kDocW = 64, kDocH = 80;
constexpr int kStarSize = 64;
constexpr int kZSize = 64;

using paint::px_of;

}  // namespace

void draw_parcel(float x, float y, float size, const std::string& label, float alpha, float angle) {
    const int n = px_of(size);
    gpu::sprite("parcel", n, n, paint::parcel, x, y, static_cast<float>(n), static_cast<float>(n), angle, 0.5f,
                0.98f, alpha);
    if (label.empty() || !(size > 30.f)) return;
    const float px = std::max(9.f, 0.15f * size);
    const float top = y - 0.33f * size - gpu::text_h(px) / 2.f;
    gpu::text(label, px, true, x, top, {0.04f, 0.1f, 0.25f, 0.92f * alpha}, 1);
}

void draw_doc(float x, float y, float size, float angle, float alpha) {
    gpu::sprite("doc", kDocW, kDocH, paint::doc, x, y, 0.8f * size, size, angle, 0.5f, 0.5f, alpha);
}

void draw_sheet(float x, float y, float w, float h, float angle, float alpha) {
    gpu::sprite("doc", kDocW, kDocH, paint::doc, x, y, w, h, angle, 0.5f, 0.5f, alpha);
}

void draw_star(float x, float y, float r, float angle, float alpha) {
    gpu::sprite("star", kStarSize, kStarSize, paint::star, x, y, 2.f * r, 2.f * r, angle, 0.5f, 0.5f, alpha);
}

void draw_z(float x, float y, float size, float angle, float alpha) {
    gpu::sprite("zzz", kZSize, kZSize, paint::zzz, x, y, size, size, angle, 0.5f, 0.5f, alpha);
}

float draw_level(float x, float y, float size, int level, float alpha) {
    const std::string num = std::to_string(level);
    // The badge keeps its size whatever the text scale.
    const float px = 0.62f * size / gpu::text_scale();
    const int tw = gpu::text_w(num, px, true);
    const int W = static_cast<int>(1.05f * size + tw + 0.45f * size);
    const int H = std::max(8, static_cast<int>(size));
    gpu::shape("badge", W, H, paint::badge, x, y - H / 2.f, alpha, 0.f);
    draw_star(x + 0.52f * size, y, 0.4f * size, 0.f, alpha);
    gpu::text(num, px, true, x + size, y - gpu::text_h(px) / 2.f, {1.f, 0.9f, 0.55f, alpha}, 0);
    return static_cast<float>(W);
}

void draw_ogre(float x, float y, float size, int dir, float swing, float t) {
    const float S = size;
    const float d = dir < 0 ? -1.f : 1.f;
    const float bob = 0.012f * std::sin(2.1f * t + d);
    const float lean = 6.f * swing * d;

    gpu::sprite("b-shadow", px_of(1.25f * S), px_of(0.16f * S), paint::shadow, x, y, 0.9f * S, 0.12f * S, 0.f, 0.5f,
                0.5f, 1.f);

    const int fw = px_of(0.26f * S), fh = px_of(0.12f * S);
    for (float s : {-1.f, 1.f})
        gpu::sprite("o-foot", fw, fh, paint::ogre_foot, x + s * 0.18f * S, y - 0.04f * S, static_cast<float>(fw),
                    static_cast<float>(fh), 0.f, 0.5f, 0.5f, 1.f);

    const float hip_y = y - 0.02f * S;
    gpu::sprite("o-body", px_of(0.8f * S), px_of(0.72f * S), paint::ogre_body, x, hip_y, 0.8f * S,
                0.72f * S * (1.f + bob), lean, 0.5f, 1.f, 1.f);

    // Shoulder: a point on the leaning body.
    const float c = std::cos(lean * kDeg), s = std::sin(lean * kDeg);
    const float ox = 0.22f * S * d, oy = -0.53f * S;
    const float px = x + ox * c - oy * s;
    const float py = hip_y + ox * s + oy * c;

    gpu::sprite("o-head", px_of(0.4f * S), px_of(0.36f * S), paint::ogre_head, x + 0.04f * d * S, y - 0.7f * S,
                0.4f * S, 0.36f * S, 1.4f * lean + 2.f * std::sin(1.7f * t), 0.5f, 0.9f, 1.f);
    // The arm hangs down in its painting; turning it clockwise by 165 degrees
    // (for an ogre facing right) lifts the hammer up behind the head, and
    // -78 degrees brings it down in front, on whatever lies before the ogre.
    gpu::sprite("o-hammer", px_of(0.36f * S), px_of(0.8f * S), paint::ogre_hammer, px, py, 0.36f * S, 0.8f * S,
                (165.f - 243.f * swing) * d, 0.5f, 0.03f, 1.f);
    const int sh = px_of(0.17f * S);
    gpu::sprite("o-shoulder", sh, sh, paint::ogre_shoulder, px, py, static_cast<float>(sh), static_cast<float>(sh),
                0.f, 0.5f, 0.5f, 1.f);
}

}  // namespace bunny
