#pragma once
// The bunny's painters: each one paints a single body part or prop onto a
// fresh, transparent Cairo surface of w x h pixels. They depend on nothing but
// their arguments, so the drawing layer may cache their pictures by key and size.

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace bunny::paint {

// Painting size in pixels of a part `len` pixels long: at least 2.
inline int px_of(float len) { return std::max(2, static_cast<int>(std::lround(len))); }

// Figure parts.
void shadow(cairo_t* cr, int w, int h);
void foot(cairo_t* cr, int w, int h);
void body(cairo_t* cr, int w, int h);
void ear(cairo_t* cr, int w, int h);
void head(cairo_t* cr, int w, int h);
void eye(cairo_t* cr, int w, int h);
void eye_happy(cairo_t* cr, int w, int h);
void eye_sleep(cairo_t* cr, int w, int h);
void whiskers(cairo_t* cr, int w, int h, bool left);
void nose(cairo_t* cr, int w, int h);
void mouth(cairo_t* cr, int w, int h);
void mouth_open(cairo_t* cr, int w, int h);
void paw(cairo_t* cr, int w, int h);
void box(cairo_t* cr, int w, int h, bool open);

// Props.
void parcel(cairo_t* cr, int w, int h);
void doc(cairo_t* cr, int w, int h);
void star(cairo_t* cr, int w, int h);
void zzz(cairo_t* cr, int w, int h);
void badge(cairo_t* cr, int w, int h);

// The ogre.
void ogre_foot(cairo_t* cr, int w, int h);
void ogre_body(cairo_t* cr, int w, int h);
void ogre_head(cairo_t* cr, int w, int h);
void ogre_shoulder(cairo_t* cr, int w, int h);
void ogre_hammer(cairo_t* cr, int w, int h);

}  // namespace bunny::paint
