// Arcs and dashed rounded rectangles, both drawn as bands.

#include <algorithm>
#include <cmath>

#include "draw/gpu_internal.h"

namespace gpu {

namespace {

constexpr float kPi = 3.14159265358979f;
// Upper bound for sample counts, so absurd radii cannot exhaust memory.
constexpr float kMaxSteps = 65536.f;

// Returns least when v is not above it, NaN included, and otherwise v truncated and capped at
// kMaxSteps: steps(20.7f, 8) is 20 and steps(5.f, 8) is 8.
int steps(float v, int least) {
    if (!(v > static_cast<float>(least))) return least;
    return static_cast<int>(std::min(v, kMaxSteps));
}

float dist(SDL_FPoint a, SDL_FPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

namespace detail {

// Angles are measured from straight up and turn clockwise on screen, since y grows downwards: a0 =
// 0 gives (cx, cy - r). Both ends are included, and there are no points when a0 is not below a1 or
// either is NaN.
std::vector<SDL_FPoint> arc_points(float cx, float cy, float r, float a0, float a1) {
    std::vector<SDL_FPoint> pts;
    if (!(a0 < a1)) return pts;
    // About one segment per three pixels of arc, and never fewer than 8. For r = 30 over half a
    // turn, 94.2 / 3 gives 31 segments and 32 points.
    const int m = steps((a1 - a0) * r / 3.f, 8);
    pts.reserve(static_cast<std::size_t>(m) + 1);
    for (int i = 0; i <= m; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(m);
        const float th = a0 + (a1 - a0) * t - kPi / 2.f;
        pts.push_back({cx + r * std::cos(th), cy + r * std::sin(th)});
    }
    return pts;
}

std::vector<SDL_FPoint> round_rect_outline(float x, float y, float w, float h, float radius) {
    // The radius is kept between 0 and half the shorter side. At radius 0 each corner collapses to
    // repeated copies of its corner point.
    const float r = std::max(0.f, std::min(radius, std::min(w, h) * 0.5f));
    // Each quarter circle gets at least 6 segments, and more once the radius passes 12: r = 20
    // gives 10.
    const int s = steps(r * 0.5f, 6);
    const float step = (kPi / 2.f) / static_cast<float>(s);
    std::vector<SDL_FPoint> pts;

    auto corner = [&](float cx, float cy, float start) {
        for (int i = 0; i <= s; ++i) {
            const float a = start + step * static_cast<float>(i);
            pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
    };
    // Inner points of a straight edge; its end points belong to the corners.
    auto edge = [&](SDL_FPoint a, SDL_FPoint b) {
        // A 10-pixel edge gives 3 segments and 2 inner points. An edge under 6 pixels adds none.
        const int k = steps(dist(a, b) / 3.f, 0);
        if (k <= 1) return;
        for (int j = 1; j < k; ++j) {
            const float t = static_cast<float>(j) / static_cast<float>(k);
            pts.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    };

    // The points run clockwise on screen from the top of the top-right corner. The last edge stops
    // short of that first point, so the loop closes only by joining the last point back to the
    // first.
    corner(x + w - r, y + r, -kPi / 2.f);
    edge({x + w, y + r}, {x + w, y + h - r});
    corner(x + w - r, y + h - r, 0.f);
    edge({x + w - r, y + h}, {x + r, y + h});
    corner(x + r, y + h - r, kPi / 2.f);
    edge({x, y + h - r}, {x, y + r});
    corner(x + r, y + r, kPi);
    edge({x + r, y}, {x + w - r, y});
    return pts;
}

// s holds the length along the outline up to each point, and total adds the closing segment back
// to the first point. With pos and on zeroed, it returns false for fewer than two points, for zero
// length or for a period that is not positive.
bool dash_layout(const std::vector<SDL_FPoint>& pts, float dash, float gap, float phase, DashLayout& out) {
    const std::size_t n = pts.size();
    out.pos.assign(n, 0.f);
    out.on.assign(n, false);
    if (n < 2) return false;
    std::vector<float> s(n, 0.f);
    for (std::size_t i = 1; i < n; ++i) s[i] = s[i - 1] + dist(pts[i - 1], pts[i]);
    const float total = s[n - 1] + dist(pts[n - 1], pts[0]);
    const float period = dash + gap;
    if (!(total > 0.f) || !(period > 0.f)) return false;

    // The period is stretched so a whole number of dashes fits the loop. Total 105 with dash 6 and
    // gap 4 rounds to 11 periods, so f = 105 / 110. With at most one whole period, f = total /
    // period makes a single period span the whole loop.
    float f = total / period;
    const float whole = std::round(total / period);
    if (whole > 1.f) f = total / (whole * period);
    out.stretch = f;
    const float span = period * f;
    for (std::size_t i = 0; i < n; ++i) {
        out.pos[i] = s[i] / total;
        // fmod keeps the sign of a negative phase, so m is wrapped into [0, span).
        float m = std::fmod(phase * f + s[i], span);
        if (m < 0.f) m += span;
        out.on[i] = m < dash * f;
    }
    return true;
}

}  // namespace detail

// Colours are sampled at t from 0 to 1 along the arc, and are white when color is empty. m is at
// least 8, because a non-empty arc has nine or more points.
void arc(float cx, float cy, float r, float width, float a0, float a1, const ColorFn& color) {
    const std::vector<SDL_FPoint> pts = detail::arc_points(cx, cy, r, a0, a1);
    if (pts.empty()) return;
    std::vector<RGBA> cols(pts.size());
    const float m = static_cast<float>(pts.size() - 1);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        cols[i] = color ? color(static_cast<float>(i) / m) : RGBA{1.f, 1.f, 1.f, 1.f};
    }
    detail::band(pts, cols, width, nullptr, false);
}

// The colour follows the fraction of outline length measured from the top of the top-right corner,
// not the point index. The per-point dash flags go to band.
void dashed_round_rect(float x, float y, float w, float h, float radius, float width,
                       float dash, float gap, float phase, const ColorFn& color) {
    const std::vector<SDL_FPoint> pts = detail::round_rect_outline(x, y, w, h, radius);
    detail::DashLayout dl;
    if (!detail::dash_layout(pts, dash, gap, phase, dl)) return;
    std::vector<RGBA> cols(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        cols[i] = color ? color(dl.pos[i]) : RGBA{1.f, 1.f, 1.f, 1.f};
    }
    detail::band(pts, cols, width, &dl.on, true);
}

}  // namespace gpu
