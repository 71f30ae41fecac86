// The main window's scene: the drop zone with the figure and the status
// block per mode, the job animations, the short-lived effects and the
// landscape painting behind the window. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <cairo.h>

#include "draw/bunny.h"

namespace app {

struct Heart;
struct View;

void draw_scene(float dt);

// The default figure input of a view at (x, y) and this size: the clock,
// the pose's start and the point the bunny looks at (figure.cpp).
bunny::Input base_bunny(float x, float y, float size);

// Where the scene's parts go in a window of out_w x out_h pixels with layout
// unit U at text scale T.
struct SceneLayout {
    float hh = 0.f;  // header height: the zone's top
    float ft = 0.f;  // footer height
    float zx = 0.f, zw = 0.f, zh = 0.f;
    float cx = 0.f;  // centre line of the zone
    float ground = 0.f;  // the line the figure stands on
};
SceneLayout scene_layout(float out_w, float out_h, float U, float T);
// The texts and buttons below the zone's top for the current mode; drag:
// files are being dragged over the main window and would be taken; refused:
// they are dragged over it while a job runs that would not take them.
void draw_status(const SceneLayout& L, bool drag, bool refused);
// The drop zone's card: corner radius in layout units and fill alpha.
inline constexpr float kZoneRadius = 22.f;
inline constexpr float kZoneAlpha = 0.3f;
// The landscape painting over the whole window, with the scene's zone card
// painted into it when with_zone is set. While the window is being resized
// the last painting is stretched; it is repainted once the size has settled.
bool draw_backdrop(View& v, bool with_zone);
// True when this frame's backdrop already holds the zone card.
bool zone_in_backdrop();
// Turns an idle pose into the giggle or the sleep pose.
void apply_giggle(bunny::Input& in);
// Three rising sleep letters above a sleeping figure.
void draw_zzz(const bunny::Input& in);
void draw_hearts(std::vector<Heart>& list, bool active, const bunny::Input& in, float top, float dt);
// Draws the document pile standing on (x, y); returns the y of its top.
float draw_pile(float x, float y, float press, float bulge, float alpha);
void draw_docs();
void draw_particles();
void hit_effect(float x, float y, float push);
void draw_hitfx();
void draw_confetti(float dt);

// Celebrations of a finished job: sparkles flying out of (x, y), and
// confetti over a window out_w pixels wide (u is its layout unit).
void spawn_particles(float x, float y, float u);
void spawn_confetti(float out_w, float u);

// One frame of the hop cycle of the packing scene, `age` seconds into the
// job. The indices remember the cycle of the last hop and of each blow, so
// each fires once per cycle even when a frame skips its moment.
struct Beat {
    std::int32_t k = 0;   // cycle number
    float u = 0.f;        // position in the cycle, 0..1
    bool hop = false;     // a new hop begins (never in cycle 0)
    bool blow_a = false;  // the left ogre strikes
    bool blow_b = false;  // the right ogre strikes
};
Beat hammer_beat(float age, std::int32_t& hop_index, std::int32_t& hit_a, std::int32_t& hit_b);
// Hammer position of an ogre whose blow falls at cycle position p: 0 raised .. 1 struck.
float ogre_swing(float u, float p);

// The job scenes; each draws and returns the figure it drew.
bunny::Input hammer_scene(const bunny::Input& base, float cx, float y);
bunny::Input parcel_scene(const bunny::Input& base, float cx, float y, float dt);
bunny::Input pack_done_scene(const bunny::Input& base, float cx, float y);

// Bytes a packing saved: in - out, never below zero.
std::uint64_t saved_bytes(std::uint64_t in, std::uint64_t out);
// The detail line of the result card.
struct DoneFacts {
    bool unpack = false;
    std::int32_t batch_done = 0;   // unpacks of the batch
    std::int32_t files = 0;        // entries that are not folders
    std::string path;              // already shortened for display
    std::uint64_t bytes_in = 0;
    std::uint64_t bytes_out = 0;
    std::size_t parts = 0;
};
std::string done_detail(const DoneFacts& f);

void paint_landscape(cairo_t* cr, int w, int h);
void paint_heart(cairo_t* cr, int w, int h);
void paint_copy(cairo_t* cr, int w, int h);

}  // namespace app
