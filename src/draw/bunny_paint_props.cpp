// Painters of the gift box, the props and the ogre. Coordinates are
// fractions of the painting's width and height unless a length says otherwise.
#include <algorithm>
#include <cmath>

#include "draw/bunny_paint.h"
#include "draw/cairo_util.h"

namespace bunny::paint {

namespace {

using namespace cairo_util;

// Body (A, B) and lid gradient stops, shared by the gift box and the parcel.
constexpr gpu::RGBA kBoxA{0.2f, 0.88f, 0.82f, 1.f};
constexpr gpu::RGBA kBoxB{0.3f, 0.42f, 1.f, 1.f};
constexpr gpu::RGBA kLidA{0.55f, 0.98f, 0.94f, 1.f};
constexpr gpu::RGBA kLidB{0.3f, 0.62f, 1.f, 1.f};
constexpr gpu::RGBA kRibbon{1.f, 0.55f, 0.8f, 1.f};
constexpr gpu::RGBA kBow{1.f, 0.62f, 0.85f, 1.f};
constexpr gpu::RGBA kKnot{1.f, 0.45f, 0.75f, 1.f};
// Ogre skin and hammer wood gradient stops.
constexpr gpu::RGBA kSkinA{0.93f, 0.55f, 0.4f, 1.f};
constexpr gpu::RGBA kSkinB{0.72f, 0.34f, 0.26f, 1.f};
constexpr gpu::RGBA kWoodA{0.72f, 0.5f, 0.3f, 1.f};
constexpr gpu::RGBA kWoodB{0.48f, 0.3f, 0.17f, 1.f};

// Fills the current path with a flat colour; cairo_fill then clears the path for the next shape.
void fill_color(cairo_t* cr, gpu::RGBA c) {
    set_color(cr, c);
    cairo_fill(cr);
}

// Closed polygon through n points given as fractions.
void polygon(cairo_t* cr, int w, int h, const double* xy, int n) {
    // A new sub-path clears the current point, so the first cairo_line_to acts as a move and the
    // polygon does not join the path built so far. Several polygons can then be collected and
    // filled in one call.
    cairo_new_sub_path(cr);
    for (int i = 0; i < n; ++i) cairo_line_to(cr, xy[2 * i] * w, xy[2 * i + 1] * h);
    cairo_close_path(cr);
}

// Two ribbon loops leaving the knot at (0.5, y0) towards (0.5 ± dx1, y1) and (0.5 ± dx2, y2).
void bow(cairo_t* cr, int w, int h, double y0, double dx1, double y1, double dx2, double y2, double width) {
    // s mirrors each loop to one side of the centre line. Both loops start and end at the knot and
    // are stroked together.
    for (double s : {-1.0, 1.0}) {
        cairo_move_to(cr, 0.5 * w, y0 * h);
        cairo_curve_to(cr, (0.5 + s * dx1) * w, y1 * h, (0.5 + s * dx2) * w, y2 * h, 0.5 * w, y0 * h);
    }
    // Stroke width scales with the painting's width.
    stroke_style(cr, width * w);
    set_color(cr, kBow);
    cairo_stroke(cr);
}

void box_body(cairo_t* cr, int w, int h, double top) {
    // The body runs from top down to 0.97 h, the line draw_box stands on the ground.
    round_rect(cr, 0.08 * w, top * h, 0.84 * w, (0.97 - top) * h, 0.07 * w, 0.07 * w);
    // The gradient runs diagonally, from the body's top-left corner to the painting's bottom-right
    // corner.
    set_linear(cr, 0, top * h, w, h, kBoxA, kBoxB);
    cairo_fill(cr);
    soft_spot(cr, 0.28 * w, (top + 0.14) * h, 0.14 * w, 0.08 * h, white(0.35f));
}

void label_plate(cairo_t* cr, int w, int h) {
    // The plate spans 0.6 to 0.8 of the height. Its centre, at 0.7, is where draw_box centres the
    // label text.
    round_rect(cr, 0.24 * w, 0.6 * h, 0.52 * w, 0.2 * h, 0.04 * w, 0.04 * w);
    fill_color(cr, white(0.92f));
}

void box_closed(cairo_t* cr, int w, int h) {
    const double T = 0.34;
    box_body(cr, w, h, T);
    // The lid starts 0.02 above the body top and reaches 0.13 h below it, covering the body's top
    // edge.
    round_rect(cr, 0.04 * w, (T - 0.02) * h, 0.92 * w, 0.15 * h, 0.07 * w, 0.07 * w);
    set_linear(cr, 0.04 * w, 0, 0.96 * w, 0, kLidA, kLidB);
    cairo_fill(cr);
    // The ribbon runs from the lid top down to the box bottom. It is filled after the lid, so it
    // crosses over it.
    cairo_rectangle(cr, 0.45 * w, (T - 0.02) * h, 0.1 * w, (0.97 - T + 0.02) * h);
    fill_color(cr, kRibbon);
    // The loops rise from just above the lid to roughly 0.22 to 0.26 h above T.
    bow(cr, w, h, T - 0.03, 0.1, T - 0.26, 0.34, T - 0.22, 0.06);
    ellipse(cr, 0.5 * w, (T - 0.035) * h, 0.05 * w, 0.05 * w);
    fill_color(cr, kKnot);
    // Painted last, so the plate covers the ribbon.
    label_plate(cr, w, h);
}

void box_opened(cairo_t* cr, int w, int h) {
    const double T = 0.4;
    // Order builds the depth: first the back flap, then the dark opening, then the body over their
    // lower edges. Painting the back flap later would put it in front of the box.
    const double back[] = {0.24, 0.37, 0.76, 0.37, 0.72, 0.12, 0.28, 0.12};
    polygon(cr, w, h, back, 4);
    set_vgrad(cr, 0.12 * h, 0.37 * h, kLidA, kLidB);
    cairo_fill(cr);
    const double opening[] = {0.08, 0.4, 0.2, 0.33, 0.8, 0.33, 0.92, 0.4};
    polygon(cr, w, h, opening, 4);
    set_vgrad(cr, 0.33 * h, 0.4 * h, {0.05f, 0.1f, 0.25f, 1.f}, {0.1f, 0.2f, 0.45f, 1.f});
    cairo_fill(cr);
    box_body(cr, w, h, T);
    // The side flaps rise from the body top and lean past the sides. Both go into one path and
    // share a single fill.
    const double left[] = {0.08, T, 0.3, T, 0.16, 0.18, 0.01, 0.24};
    const double right[] = {0.92, T, 0.7, T, 0.84, 0.18, 0.99, 0.24};
    polygon(cr, w, h, left, 4);
    polygon(cr, w, h, right, 4);
    set_vgrad(cr, 0.18 * h, T * h, kLidA, kLidB);
    cairo_fill(cr);
    label_plate(cr, w, h);
}

}  // namespace

void box(cairo_t* cr, int w, int h, bool open) {
    if (open)
        box_opened(cr, w, h);
    else
        box_closed(cr, w, h);
}

void parcel(cairo_t* cr, int w, int h) {
    // Same body, lid, ribbon and bow scheme as the closed box. The lid sits higher, at 0.28 h, and
    // is wider, and no label plate is painted.
    round_rect(cr, 0.06 * w, 0.3 * h, 0.88 * w, 0.68 * h, 0.08 * w, 0.08 * w);
    set_linear(cr, 0, 0.3 * h, w, h, kBoxA, kBoxB);
    cairo_fill(cr);
    round_rect(cr, 0.02 * w, 0.28 * h, 0.96 * w, 0.17 * h, 0.08 * w, 0.08 * w);
    set_linear(cr, 0.02 * w, 0, 0.98 * w, 0, kLidA, kLidB);
    cairo_fill(cr);
    soft_spot(cr, 0.3 * w, 0.52 * h, 0.18 * w, 0.12 * h, white(0.35f));
    cairo_rectangle(cr, 0.44 * w, 0.28 * h, 0.12 * w, 0.7 * h);
    fill_color(cr, kRibbon);
    // The bow loops reach up to 0.02 to 0.06 h, close to the top of the painting.
    bow(cr, w, h, 0.27, 0.1, 0.02, 0.36, 0.06, 0.07);
    ellipse(cr, 0.5 * w, 0.265 * h, 0.055 * w, 0.055 * w);
    fill_color(cr, kKnot);
}

void doc(cairo_t* cr, int w, int h) {
    // All three lengths come from the width: margin, corner radius, and the size of the cut
    // top-right corner.
    const double in = 0.06 * w, r = 0.08 * w, cut = 0.28 * w;
    const double x0 = in, y0 = in, x1 = w - in, y1 = h - in;
    // r times the usual quarter-circle Bézier constant 4(√2 - 1)/3, so each cairo_curve_to below
    // closely follows a round corner of radius r.
    const double k = r * 0.55228474983079339840;
    cairo_move_to(cr, x0 + r, y0);
    // The top edge stops cut short of the right side, and a diagonal meets the side cut lower
    // down, leaving that corner cut off.
    cairo_line_to(cr, x1 - cut, y0);
    cairo_line_to(cr, x1, y0 + cut);
    cairo_line_to(cr, x1, y1 - r);
    cairo_curve_to(cr, x1, y1 - r + k, x1 - r + k, y1, x1 - r, y1);
    cairo_line_to(cr, x0 + r, y1);
    cairo_curve_to(cr, x0 + r - k, y1, x0, y1 - r + k, x0, y1 - r);
    cairo_line_to(cr, x0, y0 + r);
    cairo_curve_to(cr, x0, y0 + r - k, x0 + r - k, y0, x0 + r, y0);
    cairo_close_path(cr);
    set_vgrad(cr, 0, h, white(1.f), {0.88f, 0.9f, 1.f, 1.f});
    cairo_fill(cr);
    // This triangle fills the cut-off corner with a darker tone.
    cairo_move_to(cr, x1 - cut, y0);
    cairo_line_to(cr, x1 - cut, y0 + cut);
    cairo_line_to(cr, x1, y0 + cut);
    cairo_close_path(cr);
    fill_color(cr, {0.72f, 0.74f, 0.92f, 1.f});
    const double ys[] = {0.48, 0.62, 0.76};
    // Three text lines; the last one is shorter.
    const double ends[] = {0.78, 0.78, 0.55};
    for (int i = 0; i < 3; ++i) {
        cairo_move_to(cr, 0.22 * w, ys[i] * h);
        cairo_line_to(cr, ends[i] * w, ys[i] * h);
    }
    stroke_style(cr, 0.05 * h);
    set_color(cr, {0.58f, 0.52f, 0.95f, 0.6f});
    cairo_stroke(cr);
}

void star(cairo_t* cr, int w, int h) {
    const double cx = w / 2.0, cy = h / 2.0;
    // Ten vertices, 36 degrees apart, alternate between outer radius 0.48 w and inner radius 0.21
    // w, starting straight up at -pi/2. With no current point, the first cairo_line_to acts as a
    // move.
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 == 0 ? 0.48 : 0.21) * w;
        const double a = -M_PI / 2 + i * M_PI / 5;
        cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
    set_vgrad(cr, 0, h, {1.f, 0.92f, 0.45f, 1.f}, {1.f, 0.62f, 0.2f, 1.f});
    // fill_preserve keeps the outline so it can still be stroked after the fill.
    cairo_fill_preserve(cr);
    stroke_style(cr, 0.03 * w);
    set_color(cr, white(0.7f));
    cairo_stroke(cr);
}

void zzz(cairo_t* cr, int w, int h) {
    const double pts[] = {0.22, 0.22, 0.78, 0.22, 0.22, 0.78, 0.78, 0.78};
    // cairo_stroke clears the path, so the Z is rebuilt for each pass. A wide dark stroke comes
    // first, then a narrower light stroke on top, leaving a dark rim around a light letter.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 4; ++i) cairo_line_to(cr, pts[2 * i] * w, pts[2 * i + 1] * h);
        if (pass == 0) {
            stroke_style(cr, 0.2 * w);
            set_color(cr, {0.3f, 0.24f, 0.55f, 0.55f});
        } else {
            stroke_style(cr, 0.12 * w);
            set_color(cr, {0.92f, 0.9f, 1.f, 1.f});
        }
        cairo_stroke(cr);
    }
}

void badge(cairo_t* cr, int w, int h) {
    // Inset by half a pixel; a corner radius of h / 2 gives semicircular ends.
    round_rect(cr, 0.5, 0.5, w - 1.0, h - 1.0, h / 2.0, h / 2.0);
    set_vgrad(cr, 0, h, {0.22f, 0.16f, 0.4f, 0.92f}, {0.12f, 0.09f, 0.26f, 0.92f});
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 0.07 * h);
    set_color(cr, {1.f, 0.82f, 0.35f, 0.9f});
    cairo_stroke(cr);
}

void ogre_foot(cairo_t* cr, int w, int h) {
    // Radii never fall below 0.5: at the smallest 2 x 2 px painting, w / 2 - 1 is 0.
    ellipse(cr, w / 2.0, h / 2.0, std::max(0.5, w / 2.0 - 1), std::max(0.5, h / 2.0 - 1));
    set_vgrad(cr, 0, h, kSkinB, {0.5f, 0.22f, 0.18f, 1.f});
    cairo_fill(cr);
}

void ogre_body(cairo_t* cr, int w, int h) {
    auto X = [w](double f) { return f * w; };
    auto Y = [h](double f) { return f * h; };
    cairo_move_to(cr, X(0.5), Y(0.04));
    cairo_curve_to(cr, X(0.8), Y(0.04), X(0.98), Y(0.55), X(0.94), Y(0.8));
    cairo_curve_to(cr, X(0.9), Y(1), X(0.1), Y(1), X(0.06), Y(0.8));
    cairo_curve_to(cr, X(0.02), Y(0.55), X(0.2), Y(0.04), X(0.5), Y(0.04));
    cairo_close_path(cr);
    set_vgrad(cr, 0, h, kSkinA, kSkinB);
    cairo_fill(cr);
    soft_spot(cr, 0.5 * w, 0.66 * h, 0.3 * w, 0.24 * h, {1.f, 0.85f, 0.65f, 0.55f});
    soft_spot(cr, 0.36 * w, 0.28 * h, 0.18 * w, 0.12 * h, white(0.25f));
    round_rect(cr, 0.1 * w, 0.8 * h, 0.8 * w, 0.12 * h, 0.05 * h, 0.05 * h);
    fill_color(cr, {0.35f, 0.25f, 0.55f, 1.f});
}

void ogre_head(cairo_t* cr, int w, int h) {
    // Both horns go into one path and are filled first, so the head ellipse painted next covers
    // their bases.
    for (double s : {-1.0, 1.0}) {
        const double horn[] = {0.5 + s * 0.22, 0.3, 0.5 + s * 0.34, 0.02, 0.5 + s * 0.38, 0.3};
        polygon(cr, w, h, horn, 3);
    }
    fill_color(cr, {0.96f, 0.92f, 0.82f, 1.f});
    ellipse(cr, 0.5 * w, 0.58 * h, 0.46 * w, 0.4 * h);
    set_vgrad(cr, 0.2 * h, h, kSkinA, kSkinB);
    cairo_fill(cr);
    // Two brow strokes slant down towards the centre.
    cairo_move_to(cr, 0.22 * w, 0.4 * h);
    cairo_line_to(cr, 0.42 * w, 0.46 * h);
    cairo_move_to(cr, 0.78 * w, 0.4 * h);
    cairo_line_to(cr, 0.58 * w, 0.46 * h);
    stroke_style(cr, 0.06 * w);
    set_color(cr, {0.3f, 0.14f, 0.1f, 1.f});
    cairo_stroke(cr);
    for (double s : {-1.0, 1.0}) ellipse(cr, (0.5 + s * 0.16) * w, 0.56 * h, 0.07 * w, 0.07 * w);
    fill_color(cr, {0.12f, 0.08f, 0.1f, 1.f});
    // Glints sit 0.02 w left of the pupils and a little above them.
    for (double s : {-1.0, 1.0}) ellipse(cr, (0.48 + s * 0.16) * w, 0.54 * h, 0.025 * w, 0.025 * w);
    fill_color(cr, white(0.9f));
    cairo_move_to(cr, 0.3 * w, 0.74 * h);
    cairo_curve_to(cr, 0.4 * w, 0.86 * h, 0.6 * w, 0.86 * h, 0.7 * w, 0.74 * h);
    cairo_close_path(cr);
    fill_color(cr, {0.3f, 0.1f, 0.12f, 1.f});
    // The tooth is painted over the top edge of the mouth.
    cairo_rectangle(cr, 0.54 * w, 0.735 * h, 0.07 * w, 0.07 * h);
    fill_color(cr, {1.f, 0.98f, 0.92f, 1.f});
}

void ogre_shoulder(cairo_t* cr, int w, int h) {
    // Both radii come from w, so the shape is a circle.
    ellipse(cr, w / 2.0, h / 2.0, std::max(0.5, w / 2.0 - 1), std::max(0.5, w / 2.0 - 1));
    set_vgrad(cr, 0, h, kSkinA, {0.85f, 0.47f, 0.34f, 1.f});
    cairo_fill(cr);
}

void ogre_hammer(cairo_t* cr, int w, int h) {
    // From top to bottom: a rounded cap, a wooden shaft, a ball at 0.33 h over their joint, and a
    // wide wooden block from 0.74 h to 0.99 h with two dark bands.
    round_rect(cr, 0.32 * w, 0, 0.36 * w, 0.36 * h, 0.18 * w, 0.18 * w);
    set_vgrad(cr, 0, 0.36 * h, kSkinA, kSkinB);
    cairo_fill(cr);
    round_rect(cr, 0.43 * w, 0.28 * h, 0.14 * w, 0.52 * h, 0.07 * w, 0.07 * w);
    set_vgrad(cr, 0.28 * h, 0.8 * h, kWoodA, kWoodB);
    cairo_fill(cr);
    ellipse(cr, 0.5 * w, 0.33 * h, 0.2 * w, 0.2 * w);
    set_vgrad(cr, 0.2 * h, 0.5 * h, kSkinA, kSkinB);
    cairo_fill(cr);
    round_rect(cr, 0.02 * w, 0.74 * h, 0.96 * w, 0.25 * h, 0.14 * w, 0.14 * w);
    set_vgrad(cr, 0.74 * h, h, kWoodA, kWoodB);
    cairo_fill(cr);
    cairo_rectangle(cr, 0.16 * w, 0.74 * h, 0.07 * w, 0.25 * h);
    cairo_rectangle(cr, 0.77 * w, 0.74 * h, 0.07 * w, 0.25 * h);
    fill_color(cr, {0.35f, 0.22f, 0.12f, 1.f});
}

}  // namespace bunny::paint
