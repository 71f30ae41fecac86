// Cairo helpers shared by the painters.

#include "draw/cairo_util.h"

#include <algorithm>

namespace cairo_util {

namespace {

// Control-point distance of a cubic quarter ellipse, as a fraction of the radius.
constexpr double kKappa = 0.55228474983079;

// Maps v into [0, 1]; the negated test also sends NaN to 0, so -0.2 gives 0, 1.7 gives 1 and NaN
// gives 0.
double clamp01(double v) {
    if (!(v > 0.0)) return 0.0;
    return v < 1.0 ? v : 1.0;
}

// Offsets and all four colour components are clamped one by one, so an offset of 1.2 becomes a
// stop at 1.
void add_stops(cairo_pattern_t* pat, std::initializer_list<Stop> stops) {
    for (const Stop& s : stops) {
        cairo_pattern_add_color_stop_rgba(pat, clamp01(s.offset), clamp01(s.color.r), clamp01(s.color.g),
                                          clamp01(s.color.b), clamp01(s.color.a));
    }
}

// Hands the pattern to the context as its source and drops our reference.
void use_pattern(cairo_t* cr, cairo_pattern_t* pat) {
    // Outside the end stops the gradient keeps the colour of the nearest end stop.
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    // cairo_set_source takes its own reference, so destroying ours right after leaves the pattern
    // alive for as long as the context uses it; destroying it before this call would free it.
    cairo_set_source(cr, pat);
    cairo_pattern_destroy(pat);
}

}  // namespace

void set_color(cairo_t* cr, gpu::RGBA c) {
    cairo_set_source_rgba(cr, clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a));
}

void stroke_style(cairo_t* cr, double width) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

void round_rect(cairo_t* cr, double x, double y, double w, double h, double rx, double ry) {
    // Radii are held to half the side and to at least 0: with w = 10, rx = 8 becomes 5 and rx = -3
    // becomes 0.
    rx = std::max(0.0, std::min(rx, w * 0.5));
    ry = std::max(0.0, std::min(ry, h * 0.5));
    if (rx == 0.0 && ry == 0.0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    const double r = x + w;
    const double b = y + h;
    // A cubic whose control points lie kKappa times the radius from the ends approximates a
    // quarter ellipse; with a radius of 0 the curve degenerates to a straight corner.
    const double kx = rx * kKappa;
    const double ky = ry * kKappa;
    // Starts on the left edge at the end of the top-left corner and goes top-left, top, top-right,
    // right, bottom-right, bottom, bottom-left; close_path draws the remaining piece of the left
    // edge. For (0, 0, 20, 10, r = 4) the path starts at (0, 4), curves to (4, 0), then runs to
    // (16, 0).
    cairo_move_to(cr, x, y + ry);
    cairo_curve_to(cr, x, y + ry - ky, x + rx - kx, y, x + rx, y);
    cairo_line_to(cr, r - rx, y);
    cairo_curve_to(cr, r - rx + kx, y, r, y + ry - ky, r, y + ry);
    cairo_line_to(cr, r, b - ry);
    cairo_curve_to(cr, r, b - ry + ky, r - rx + kx, b, r - rx, b);
    cairo_line_to(cr, x + rx, b);
    cairo_curve_to(cr, x + rx - kx, b, x, b - ry + ky, x, b - ry);
    cairo_close_path(cr);
}

void round_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    round_rect(cr, x, y, w, h, r, r);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    const double kx = rx * kKappa;
    const double ky = ry * kKappa;
    // A fresh sub-path at the right end, then four quarter curves: bottom, left, top and back to
    // the start.
    cairo_move_to(cr, cx + rx, cy);
    cairo_curve_to(cr, cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    cairo_curve_to(cr, cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    cairo_curve_to(cr, cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    cairo_curve_to(cr, cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    cairo_close_path(cr);
}

void circle(cairo_t* cr, double cx, double cy, double r) { ellipse(cr, cx, cy, r, r); }

void quad_to(cairo_t* cr, double x1, double y1, double x2, double y2) {
    // With no current point the control point becomes the start, so the curve starts there.
    if (!cairo_has_current_point(cr)) cairo_move_to(cr, x1, y1);
    double x0 = 0.0;
    double y0 = 0.0;
    cairo_get_current_point(cr, &x0, &y0);
    // Degree elevation: the cubic's controls lie two thirds of the way from each end to the
    // quadratic control. From (0, 0) via (3, 3) to (6, 0) they are (2, 2) and (4, 2).
    cairo_curve_to(cr, x0 + 2.0 / 3.0 * (x1 - x0), y0 + 2.0 / 3.0 * (y1 - y0),
                   x2 + 2.0 / 3.0 * (x1 - x2), y2 + 2.0 / 3.0 * (y1 - y2), x2, y2);
}

void set_linear(cairo_t* cr, double x0, double y0, double x1, double y1, std::initializer_list<Stop> stops) {
    cairo_pattern_t* pat = cairo_pattern_create_linear(x0, y0, x1, y1);
    add_stops(pat, stops);
    use_pattern(cr, pat);
}

void set_linear(cairo_t* cr, double x0, double y0, double x1, double y1, gpu::RGBA c0, gpu::RGBA c1) {
    set_linear(cr, x0, y0, x1, y1, {{0.0, c0}, {1.0, c1}});
}

void set_vgrad(cairo_t* cr, double y0, double y1, gpu::RGBA c0, gpu::RGBA c1) {
    // x0 and x1 are both 0, so the colour changes only with y and is the same across any width.
    set_linear(cr, 0.0, y0, 0.0, y1, c0, c1);
}

void set_radial(cairo_t* cr, double cx, double cy, double r, std::initializer_list<Stop> stops) {
    set_radial_ellipse(cr, cx, cy, r, r, stops);
}

void set_radial_ellipse(cairo_t* cr, double cx, double cy, double rx, double ry,
                        std::initializer_list<Stop> stops) {
    // The test is also true for NaN; the check comes before the 1/rx and 1/ry scale below.
    if (!(rx > 0.0) || !(ry > 0.0)) {
        cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 0.0);
        return;
    }
    // A unit circle in pattern space, mapped onto the ellipse: the pattern
    // matrix takes user coordinates to pattern coordinates.
    cairo_pattern_t* pat = cairo_pattern_create_radial(0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
    add_stops(pat, stops);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 1.0 / rx, 1.0 / ry);
    // Translating after init_scale applies the shift first: a user point (cx + rx, cy) moves to
    // (rx, 0), then scales to (1, 0), on the unit circle at offset 1.
    cairo_matrix_translate(&m, -cx, -cy);
    cairo_pattern_set_matrix(pat, &m);
    use_pattern(cr, pat);
}

void soft_spot(cairo_t* cr, double cx, double cy, double rx, double ry, gpu::RGBA c) {
    // Clearing first keeps an earlier path from being filled with the spot; on a bad radius the
    // path is left empty.
    cairo_new_path(cr);
    if (!(rx > 0.0) || !(ry > 0.0)) return;
    // The rim keeps the centre's colour, so only alpha changes from centre to rim.
    gpu::RGBA rim = c;
    rim.a = 0.f;
    set_radial_ellipse(cr, cx, cy, rx, ry, {{0.0, c}, {1.0, rim}});
    ellipse(cr, cx, cy, rx, ry);
    // cairo_fill consumes the path, so the path is empty on return.
    cairo_fill(cr);
}

}  // namespace cairo_util
