#pragma once
// Small Cairo helpers for the painters of the drawing layer: rounded
// rectangles with elliptical corners, ellipses, quadratic curves, gradients
// given as colour stops, and the "soft spot" (an ellipse fading out to its rim).
// Path helpers add a closed sub-path to the current path and leave filling or
// stroking to the caller. Cairo's default line width is 2; painters set theirs.

#include <initializer_list>

#include <cairo.h>

#include "draw/gpu.h"

namespace cairo_util {

struct Stop {
    double offset;
    gpu::RGBA color;
};

// Source colour, components clamped to [0, 1].
void set_color(cairo_t* cr, gpu::RGBA c);

// White with alpha a.
inline gpu::RGBA white(float a) { return {1.f, 1.f, 1.f, a}; }

// Line width `width` with round caps and joins.
void stroke_style(cairo_t* cr, double width);

// Rectangle (x, y, w, h) with elliptical corners of radii rx (horizontal) and
// ry (vertical); rx is limited to w/2 and ry to h/2, and with both radii 0 it
// is a plain rectangle. Clockwise on screen, starting on the left edge.
void round_rect(cairo_t* cr, double x, double y, double w, double h, double rx, double ry);
// The common case of equal radii.
void round_rect(cairo_t* cr, double x, double y, double w, double h, double r);

// Ellipse centred at (cx, cy), clockwise on screen, starting at its right end.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void circle(cairo_t* cr, double cx, double cy, double r);

// Quadratic curve from the current point via the control point (x1, y1) to
// (x2, y2), drawn as the equivalent cubic. Without a current point it starts
// at the control point.
void quad_to(cairo_t* cr, double x1, double y1, double x2, double y2);

// Gradient sources (pad spread beyond the end stops).
void set_linear(cairo_t* cr, double x0, double y0, double x1, double y1, std::initializer_list<Stop> stops);
void set_linear(cairo_t* cr, double x0, double y0, double x1, double y1, gpu::RGBA c0, gpu::RGBA c1);
// Vertical linear gradient from y0 (c0) to y1 (c1).
void set_vgrad(cairo_t* cr, double y0, double y1, gpu::RGBA c0, gpu::RGBA c1);
// Radial gradient around (cx, cy) with radius r; the focal point is the centre.
void set_radial(cairo_t* cr, double cx, double cy, double r, std::initializer_list<Stop> stops);
// Elliptical radial gradient with radii rx and ry (through the pattern matrix).
// A radius that is not positive leaves a fully transparent source.
void set_radial_ellipse(cairo_t* cr, double cx, double cy, double rx, double ry,
                        std::initializer_list<Stop> stops);

// Fills the ellipse (cx, cy, rx, ry) with c at the centre fading to alpha 0 at
// the rim. Starts a new path and leaves the path empty.
void soft_spot(cairo_t* cr, double cx, double cy, double rx, double ry, gpu::RGBA c);

}  // namespace cairo_util
