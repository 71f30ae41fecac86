// Painters of the bunny's body parts. Coordinates are fractions of the
// painting's width and height unless a length says otherwise.
#include "draw/bunny_paint.h"

#include <algorithm>

#include "draw/cairo_util.h"

namespace bunny::paint {

namespace {

using namespace cairo_util;

constexpr gpu::RGBA kFurTop{0.972f, 0.96f, 1.f, 1.f};
constexpr gpu::RGBA kFurBottom{0.8f, 0.745f, 1.f, 1.f};
constexpr gpu::RGBA kHeadBottom{0.855f, 0.815f, 1.f, 1.f};
constexpr gpu::RGBA kInk{0.11f, 0.085f, 0.24f, 1.f};

void fur(cairo_t* cr, int h) { set_vgrad(cr, 0, h, kFurTop, kFurBottom); }

// An eye drawn as one curved stroke: the happy arch and the closed lid.
void eye_arc(cairo_t* cr, int w, int h, double y_end, double y_ctrl, double width) {
    stroke_style(cr, std::max(width * w, 0.9));  // still a visible line on tiny eyes
    set_color(cr, kInk);
    cairo_move_to(cr, 0.12 * w, y_end * h);
    cairo_curve_to(cr, 0.3 * w, y_ctrl * h, 0.7 * w, y_ctrl * h, 0.88 * w, y_end * h);
    cairo_stroke(cr);
}

}  // namespace

void shadow(cairo_t* cr, int w, int h) {
    soft_spot(cr, w / 2.0, h / 2.0, w / 2.0, h / 2.0, {0.02f, 0.f, 0.08f, 0.42f});
}

void foot(cairo_t* cr, int w, int h) {
    ellipse(cr, w / 2.0, h / 2.0, w / 2.0 - 0.06 * h, h / 2.0 - 0.06 * h);
    fur(cr, h);
    cairo_fill(cr);
    soft_spot(cr, 0.5 * w, 0.62 * h, 0.18 * w, 0.18 * h, {1.f, 0.55f, 0.78f, 0.55f});
}

void body(cairo_t* cr, int w, int h) {
    ellipse(cr, w / 2.0, h / 2.0, w / 2.0 - 0.02 * w, h / 2.0 - 0.02 * w);
    fur(cr, h);
    cairo_fill(cr);
    soft_spot(cr, 0.5 * w, 0.6 * h, 0.3 * w, 0.33 * h, white(0.75f));
}

void ear(cairo_t* cr, int w, int h) {
    const double in = 0.04 * w;
    const double ow = w - 2 * in;
    round_rect(cr, in, in, ow, h - 2 * in, ow / 2, ow / 1.6);
    fur(cr, h);
    cairo_fill(cr);
    const double iw = 0.46 * w;
    round_rect(cr, (w - iw) / 2, 0.12 * h, iw, 0.7 * h, 0.23 * w, iw / 1.4);
    set_vgrad(cr, 0.1 * h, 0.8 * h, {1.f, 0.7f, 0.85f, 1.f}, {0.96f, 0.52f, 0.8f, 1.f});
    cairo_fill(cr);
}

void head(cairo_t* cr, int w, int h) {
    ellipse(cr, w / 2.0, h / 2.0, w / 2.0 - 0.02 * w, h / 2.0 - 0.02 * w);
    set_vgrad(cr, 0, h, kFurTop, kHeadBottom);
    cairo_fill(cr);
    soft_spot(cr, 0.36 * w, 0.24 * h, 0.22 * w, 0.14 * h, white(0.8f));
    const gpu::RGBA cheek{1.f, 0.45f, 0.72f, 0.45f};
    soft_spot(cr, 0.2 * w, 0.66 * h, 0.11 * w, 0.08 * h, cheek);
    soft_spot(cr, 0.8 * w, 0.66 * h, 0.11 * w, 0.08 * h, cheek);
}

void eye(cairo_t* cr, int w, int h) {
    // A one-pixel margin keeps the edge clear of the texture border; tiny
    // eyes (the desktop pet at its smallest) give up part of it to stay visible.
    const double in = std::min(1.0, std::min(w, h) / 8.0);
    ellipse(cr, w / 2.0, h / 2.0, w / 2.0 - in, h / 2.0 - in);
    set_vgrad(cr, 0, h, {0.25f, 0.2f, 0.47f, 1.f}, {0.11f, 0.085f, 0.24f, 1.f});
    cairo_fill(cr);
    // Glints shrink on tiny eyes, where they would eat up the pupil.
    const double g = std::min(1.0, w / 8.0);
    ellipse(cr, 0.34 * w, 0.3 * h, 0.2 * w * g, 0.2 * w * g);
    set_color(cr, white(0.95f));
    cairo_fill(cr);
    ellipse(cr, 0.64 * w, 0.66 * h, 0.09 * w * g, 0.09 * w * g);
    set_color(cr, white(0.75f));
    cairo_fill(cr);
}

void eye_happy(cairo_t* cr, int w, int h) { eye_arc(cr, w, h, 0.62, 0.18, 0.16); }

void eye_sleep(cairo_t* cr, int w, int h) { eye_arc(cr, w, h, 0.38, 0.82, 0.14); }

void whiskers(cairo_t* cr, int w, int h, bool left) {
    const double x0 = left ? 0.97 * w : 0.03 * w;
    const double x1 = left ? 0.04 * w : 0.96 * w;
    for (double v : {0.16, 0.5, 0.86}) {
        const double y0 = ((v - 0.5) * 0.25 + 0.42) * h, y1 = v * h;
        cairo_move_to(cr, x0, y0);
        quad_to(cr, (x0 + x1) / 2, (y0 + y1) / 2 - 0.1 * h, x1, y1);
    }
    stroke_style(cr, std::max(1.2, 0.055 * h));
    // In a painting only a few pixels high the three strokes merge into one
    // dark bar across the cheek, so small whiskers are drawn fainter.
    const float fade = static_cast<float>(std::clamp((h - 2) / 8.0, 0.3, 1.0));
    set_color(cr, {0.42f, 0.36f, 0.62f, 0.75f * fade});
    cairo_stroke(cr);
}

void nose(cairo_t* cr, int w, int h) {
    auto X = [w](double f) { return f * w; };
    auto Y = [h](double f) { return f * h; };
    cairo_move_to(cr, X(0.5), Y(0.95));
    cairo_curve_to(cr, X(0.2), Y(0.7), X(0.02), Y(0.3), X(0.22), Y(0.1));
    cairo_curve_to(cr, X(0.4), Y(0), X(0.6), Y(0), X(0.78), Y(0.1));
    cairo_curve_to(cr, X(0.98), Y(0.3), X(0.8), Y(0.7), X(0.5), Y(0.95));
    cairo_close_path(cr);
    set_vgrad(cr, 0, h, {1.f, 0.56f, 0.76f, 1.f}, {0.93f, 0.36f, 0.62f, 1.f});
    cairo_fill(cr);
    soft_spot(cr, 0.4 * w, 0.28 * h, 0.16 * w, 0.12 * h, white(0.7f));
}

void mouth(cairo_t* cr, int w, int h) {
    auto X = [w](double f) { return f * w; };
    auto Y = [h](double f) { return f * h; };
    cairo_move_to(cr, X(0.1), Y(0.25));
    cairo_curve_to(cr, X(0.15), Y(0.85), X(0.45), Y(0.85), X(0.5), Y(0.25));
    cairo_curve_to(cr, X(0.55), Y(0.85), X(0.85), Y(0.85), X(0.9), Y(0.25));
    stroke_style(cr, std::max(0.16 * h, 0.8));  // at least a faint line when tiny
    set_color(cr, {0.25f, 0.2f, 0.47f, 0.9f});
    cairo_stroke(cr);
}

void mouth_open(cairo_t* cr, int w, int h) {
    ellipse(cr, w / 2.0, h / 2.0, std::max(0.5, w / 2.0 - 1), std::max(0.5, h / 2.0 - 1));
    set_vgrad(cr, 0, h, {0.3f, 0.12f, 0.3f, 1.f}, {0.18f, 0.06f, 0.18f, 1.f});
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    ellipse(cr, 0.5 * w, 0.95 * h, 0.32 * w, 0.32 * h);
    set_color(cr, {1.f, 0.5f, 0.66f, 1.f});
    cairo_fill(cr);
    cairo_reset_clip(cr);
}

void paw(cairo_t* cr, int w, int h) {
    const double in = 0.04 * w;
    const double ow = w - 2 * in;
    round_rect(cr, in, in, ow, h - 2 * in, ow / 2, ow / 2);
    fur(cr, h);
    cairo_fill(cr);
}

}  // namespace bunny::paint
