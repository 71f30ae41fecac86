// The painted night landscape behind the main window: sky, sun, three rows
// of fir trees with mist, a meadow with grass and flowers. The picture
// depends only on its size (its generator has a fixed seed).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "app/scene.h"
#include "app/state.h"
#include "app/widgets.h"
#include "draw/cairo_util.h"

namespace app {

namespace {

using Gen = std::mt19937;

float next(Gen& g) {
    const float v = std::generate_canonical<float, 24>(g);
    return v < 1.f ? v : 0.99999994f;
}

void stop(cairo_pattern_t* p, double at, double r, double g, double b, double a) {
    cairo_pattern_add_color_stop_rgba(p, at, r, g, b, a);
}

// Fills the current path with a vertical gradient between y0 and y1 from
// `top` to `bottom` (pad beyond).
void fill_vgrad(cairo_t* cr, double y0, double y1, const double top[4], const double bottom[4]) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    stop(p, 0, top[0], top[1], top[2], top[3]);
    stop(p, 1, bottom[0], bottom[1], bottom[2], bottom[3]);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void sky_and_sun(cairo_t* cr, double w, double h) {
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 0.75 * h);
    stop(sky, 0, 0.09, 0.1, 0.22, 1);
    stop(sky, 0.55, 0.2, 0.17, 0.34, 1);
    stop(sky, 1, 0.26, 0.2, 0.34, 1);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);

    const double R = std::max(18.0, 0.055 * h);
    const double cx = 0.11 * w, cy = 0.15 * h;
    cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, 0, cx, cy, 6 * R);
    stop(glow, 0, 1, 0.8, 0.5, 0.3);
    stop(glow, 0.35, 1, 0.7, 0.45, 0.1);
    stop(glow, 1, 1, 0.7, 0.45, 0);
    cairo_arc(cr, cx, cy, 6 * R, 0, 2 * M_PI);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);

    const double top[4] = {1, 0.88, 0.62, 0.85}, bottom[4] = {1, 0.7, 0.45, 0.75};
    cairo_arc(cr, cx, cy, R, 0, 2 * M_PI);
    fill_vgrad(cr, cy - R, cy + R, top, bottom);
}

struct TreeRow {
    double base, hmin, hmax, ratio, r, g, b;
};
constexpr TreeRow kRows[3] = {
    {0.62, 0.10, 0.17, 0.42, 0.2, 0.22, 0.38},
    {0.69, 0.14, 0.23, 0.40, 0.13, 0.2, 0.29},
    {0.77, 0.18, 0.30, 0.38, 0.08, 0.15, 0.2},
};

// One row of trees as one path. Every piece runs clockwise on screen so that
// overlapping pieces join under the nonzero rule.
void tree_row(cairo_t* cr, Gen& g, const TreeRow& row, double w, double h) {
    double x = -30.0 * next(g);
    while (x < w + 40) {
        const double H = (row.hmin + (row.hmax - row.hmin) * next(g)) * h;
        const double W = H * row.ratio;
        const double b = row.base * h + 0.01 * h * (2.0 * next(g) - 1.0);
        for (int j = 0; j < 3; ++j) {
            const double yj = b - (0.18 + 0.27 * j) * H;
            const double half = (1.0 - 0.25 * j) * W / 2.0;
            cairo_move_to(cr, x - half, yj);
            cairo_line_to(cr, x, yj - 0.42 * H);
            cairo_line_to(cr, x + half, yj);
            cairo_close_path(cr);
        }
        cairo_rectangle(cr, x - 0.06 * W, b - 0.2 * H, 0.12 * W, 0.2 * H);
        x += W * (0.45 + 0.35 * next(g));
    }
    cairo_set_source_rgba(cr, row.r, row.g, row.b, 1);
    cairo_fill(cr);

    const double y0 = (row.base - 0.06) * h;
    cairo_pattern_t* mist = cairo_pattern_create_linear(0, y0, 0, (row.base + 0.02) * h);
    stop(mist, 0, 0.3, 0.26, 0.42, 0);
    stop(mist, 0.6, 0.3, 0.26, 0.42, 0.18);
    stop(mist, 1, 0.3, 0.26, 0.42, 0);
    cairo_rectangle(cr, 0, y0, w, 0.08 * h);
    cairo_set_source(cr, mist);
    cairo_fill(cr);
    cairo_pattern_destroy(mist);
}

void meadow(cairo_t* cr, double w, double h) {
    cairo_move_to(cr, 0, 0.8 * h);
    cairo_curve_to(cr, 0.3 * w, 0.74 * h, 0.62 * w, 0.84 * h, w, 0.77 * h);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    const double top[4] = {0.14, 0.3, 0.22, 1}, bottom[4] = {0.06, 0.15, 0.11, 1};
    fill_vgrad(cr, 0.75 * h, h, top, bottom);
}

void grass(cairo_t* cr, Gen& g, double w, double h) {
    cairo_set_line_width(cr, std::max(1.0, 0.0025 * h));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const int blades = static_cast<int>(w / 5);
    for (int i = 0; i < blades; ++i) {
        const double x = w * next(g);
        const double s = x / w;
        const double L = (0.8 - 0.05 * std::sin(3.2 * s) + 0.03 * s) * h;
        const double y0 = L + (h - L) * next(g);
        const double len = (0.6 + 0.8 * (y0 - L) / (h - L + 1)) * (0.012 + 0.018 * next(g)) * h;
        const double tx = x + 12.0 * next(g) - 6.0, ty = y0 - len;
        const double qx = x + 6.0 * next(g) - 3.0, qy = y0 - 0.6 * len;
        // The quadratic curve as its exact cubic.
        cairo_move_to(cr, x, y0);
        cairo_curve_to(cr, x + 2.0 / 3.0 * (qx - x), y0 + 2.0 / 3.0 * (qy - y0), tx + 2.0 / 3.0 * (qx - tx),
                       ty + 2.0 / 3.0 * (qy - ty), tx, ty);
    }
    cairo_set_source_rgba(cr, 0.24, 0.45, 0.32, 0.55);
    cairo_stroke(cr);
}

void flowers(cairo_t* cr, Gen& g, double w, double h) {
    const int n = static_cast<int>(w / 60);
    for (int i = 0; i < n; ++i) {
        const double x = w * next(g);
        const double y = (0.84 + 0.14 * next(g)) * h;
        const double r = std::max(1.5, (0.003 + 0.002 * next(g)) * h);
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        if (next(g) < 0.5f)
            cairo_set_source_rgba(cr, 1, 0.62, 0.8, 0.45);
        else
            cairo_set_source_rgba(cr, 1, 0.88, 0.45, 0.45);
        cairo_fill(cr);
    }
}

}  // namespace

void paint_landscape(cairo_t* cr, int w, int h) {
    if (w <= 0 || h <= 0) return;
    const double W = w, H = h;
    sky_and_sun(cr, W, H);
    Gen g(1234u);
    for (const TreeRow& row : kRows) tree_row(cr, g, row, W, H);
    meadow(cr, W, H);
    grass(cr, g, W, H);
    flowers(cr, g, W, H);
    cairo_rectangle(cr, 0, 0, W, H);
    cairo_set_source_rgba(cr, 0.03, 0.03, 0.08, 0.22);
    cairo_fill(cr);
}

namespace {

// Whether this frame's backdrop holds the scene's zone card.
bool g_zone_baked = false;

// A resize drags the window through many sizes; painting each would cost a
// frame or more apiece.
constexpr float kSettle = 0.25f;

// The landscape with the scene's zone card over it, laid out as the scene
// lays it out in a window of this size at text scale `scale`.
void paint_with_zone(cairo_t* cr, int w, int h, float scale) {
    paint_landscape(cr, w, h);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    const float U = std::min(H / 820.f, W / 1280.f);
    const SceneLayout L = scene_layout(W, H, U, scale);
    const double cw = std::floor(L.zw), ch = std::floor(L.zh);
    if (cw < 2 || ch < 2) return;
    cairo_save(cr);
    cairo_translate(cr, std::round(L.zx), std::round(L.hh));
    paint_card(cr, cw, ch, kZoneRadius * U, kZoneAlpha);
    cairo_restore(cr);
}

}  // namespace

bool draw_backdrop(View& v, bool with_zone) {
    static const std::string plain_key = "bg-landscape";
    static const gpu::Painter plain = paint_landscape;
    g_zone_baked = false;
    const int w = v.out_w, h = v.out_h;
    if (w <= 0 || h <= 0) return false;
    if (w != v.bg_seen_w || h != v.bg_seen_h) {
        v.bg_seen_w = w;
        v.bg_seen_h = h;
        v.bg_seen_at = S->now;
    }
    if (v.bg_w <= 0 || S->now - v.bg_seen_at >= kSettle) {
        v.bg_w = w;
        v.bg_h = h;
    }
    const gpu::Entry* e = nullptr;
    if (with_zone) {
        // The zone card is the largest blended picture of the scene; inside
        // the opaque backdrop it costs nothing extra per frame.
        const float scale = gpu::text_scale();
        char key[48];
        std::snprintf(key, sizeof key, "bg-zone|%d", static_cast<int>(std::lround(scale * 100.f)));
        e = gpu::shape_entry(key, v.bg_w, v.bg_h,
                             [scale](cairo_t* cr, int pw, int ph) { paint_with_zone(cr, pw, ph, scale); });
        g_zone_baked = e != nullptr;
    } else {
        e = gpu::shape_entry(plain_key, v.bg_w, v.bg_h, plain);
    }
    return gpu::cover(e, static_cast<float>(w), static_cast<float>(h));
}

bool zone_in_backdrop() { return g_zone_baked; }

}  // namespace app
