// The main window's scene: the drop zone with the figure and the status
// block per mode, the job animations, the short-lived effects and the
// landscape painting behind the window. UI thread only.
#pragma once

#include <vector>

#include <cairo.h>

#include "draw/bunny.h"

namespace app {

struct Heart;

void draw_scene(float dt);
// Turns an idle pose into the giggle or the sleep pose.
void apply_giggle(bunny::Input& in);
// Three rising sleep letters above a sleeping figure.
void draw_zzz(const bunny::Input& in);
void draw_hearts(std::vector<Heart>& list, bool active, const bunny::Input& in, float top, float dt);
// Draws the document pile standing on (x, y); returns the y of its top.
float draw_pile(float x, float y, float press, float bulge, float alpha);
void draw_docs();
void hit_effect(float x, float y, float push);
void draw_hitfx();
void draw_confetti(float dt);

void paint_landscape(cairo_t* cr, int w, int h);
void paint_heart(cairo_t* cr, int w, int h);
void paint_copy(cairo_t* cr, int w, int h);

}  // namespace app
