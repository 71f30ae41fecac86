// Small paintings of the scene: the heart, the copy icon of the checksum
// lines and the confetti pieces.
#include <string>

#include "app/scene.h"
#include "app/scene_paint.h"
#include "draw/cairo_util.h"

namespace app {

namespace {

// Seven RGB colours with channels in 0..1. paint_confetti and confetti_key both clamp the index to
// 0..6, so an index outside that range maps to the nearest end.
constexpr double kConfettiColours[7][3] = {
    {1, 0.45, 0.7}, {0.25, 0.88, 0.82}, {1, 0.85, 0.35}, {0.62, 0.45, 1},
    {0.45, 0.75, 1}, {1, 0.6, 0.35},    {0.6, 0.95, 0.55},
};

}  // namespace

// Traces a heart with four cubic curves given as fractions of the w by h box, mirrored about x =
// 0.5 W. The path starts and ends at the tip, (0.5 W, 0.92 H), and dips to 0.28 H between the
// lobes; for w = h = 100 the tip is at (50, 92).
void paint_heart(cairo_t* cr, int w, int h) {
    const double W = w, H = h;
    cairo_move_to(cr, 0.5 * W, 0.92 * H);
    cairo_curve_to(cr, 0.1 * W, 0.62 * H, 0.02 * W, 0.38 * H, 0.18 * W, 0.2 * H);
    cairo_curve_to(cr, 0.32 * W, 0.05 * H, 0.48 * W, 0.12 * H, 0.5 * W, 0.28 * H);
    cairo_curve_to(cr, 0.52 * W, 0.12 * H, 0.68 * W, 0.05 * H, 0.82 * W, 0.2 * H);
    cairo_curve_to(cr, 0.98 * W, 0.38 * H, 0.9 * W, 0.62 * H, 0.5 * W, 0.92 * H);
    cairo_close_path(cr);
    // The gradient runs down the full height, lighter pink at the top and deeper at the bottom.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, H);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.62, 0.82, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.32, 0.6, 1);
    cairo_set_source(cr, p);
    // The path is preserved so that the same outline is stroked next in translucent white.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    // The outline scales with the width: 5% of w.
    cairo_set_line_width(cr, 0.05 * W);
    cairo_stroke(cr);
}

void paint_copy(cairo_t* cr, int w, int h) {
    const double W = w, H = h;
    // Two equal rounded rectangles, one shifted right and down, go into one path and are stroked
    // together.
    cairo_util::round_rect(cr, 0.3 * W, 0.3 * H, 0.5 * W, 0.55 * H, 0.08 * W);
    cairo_util::round_rect(cr, 0.16 * W, 0.12 * H, 0.5 * W, 0.55 * H, 0.08 * W);
    cairo_set_source_rgba(cr, 0.93, 0.94, 0.98, 0.8);
    cairo_set_line_width(cr, 0.09 * W);
    cairo_stroke(cr);
}

void paint_confetti(cairo_t* cr, int w, int h, int colour) {
    const int c = colour < 0 ? 0 : (colour > 6 ? 6 : colour);
    // Inset by one pixel on each side, with corner radius 2.
    cairo_util::round_rect(cr, 1, 1, w - 2, h - 2, 2);
    cairo_set_source_rgba(cr, kConfettiColours[c][0], kConfettiColours[c][1], kConfettiColours[c][2], 1);
    cairo_fill(cr);
}

const std::string& confetti_key(int colour) {
    // The strings are static, so the returned reference stays valid for any later caller.
    static const std::string keys[7] = {"conf0", "conf1", "conf2", "conf3", "conf4", "conf5", "conf6"};
    return keys[colour < 0 ? 0 : (colour > 6 ? 6 : colour)];
}

}  // namespace app
