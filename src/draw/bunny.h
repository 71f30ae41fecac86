#pragma once
// The mascot: a pale lavender bunny with a gift box, and the props the scenes
// use around it (archive parcel, documents, stars, sleep letters, the level
// badge and the hammer-swinging ogre). A figure is a set of separately cached
// body parts that are placed, rotated and squashed every frame from one Input
// record; the namespace keeps no state. All calls draw through the current
// gpu context. Angles are degrees, clockwise.

#include <string>

namespace bunny {

// Poses.
enum : int {
    kIdle = 0,
    kHover = 1,
    kPacking = 2,
    kUnpacking = 3,
    kDone = 4,
    kGiggle = 5,
    kSleep = 6,
    kHop = 7,
    kError = 8,
};

// Everything one frame of the figure depends on.
struct Input {
    float t = 0.f;         // animation clock, seconds
    float phase = 0.f;     // seconds since the current pose began
    float x = 0.f;         // ground point: horizontal centre ...
    float y = 0.f;         // ... and the line the feet stand on
    float size = 200.f;    // figure size S; about 1.34 S tall, 0.7 S wide
    bool look = true;      // head and eyes follow the pointer
    float look_x = 0.f;    // pointer, same coordinates as x, y
    float look_y = 0.f;
    int pose = kIdle;
    float progress = 0.f;  // job progress 0..1 (packing, unpacking)
    std::string label;     // text on the box
    int box_open = -1;     // -1 automatic, 0 closed, 1 open
    bool box = false;      // draw the gift box beside the bunny
    bool shadow = true;    // draw the ground shadow
    float box_dx = 0.62f;  // box centre right of x, in units of S
    bool grounded = false; // no hops of the pose's own
    float hop = -1.f;      // external hop height in pixels; negative: none
    float squash = 0.f;    // external landing squash 0..1, used with hop
};

// Draws the figure, with its box and shadow when asked.
void draw(const Input& in);

// True when (px, py) lies inside the figure's rectangle (box side included).
bool hit(const Input& in, float px, float py);
// True when (px, py) lies on the belly ellipse (lift and squash ignored).
bool on_belly(const Input& in, float px, float py);
// The point where things drop into the box.
void bag_mouth(const Input& in, float* mx, float* my);

// Archive parcel standing on (x, y); the label shows when size > 30.
void draw_parcel(float x, float y, float size, const std::string& label, float alpha, float angle);
// Ogre standing on (x, y) facing dir (+1 right, -1 left); swing 0 raised .. 1 struck.
void draw_ogre(float x, float y, float size, int dir, float swing, float t);
// Document centred at (x, y), 0.8 size wide and size tall.
void draw_doc(float x, float y, float size, float angle, float alpha);
// The document painting stretched to w x h, centred at (x, y).
void draw_sheet(float x, float y, float w, float h, float angle, float alpha);
// Star of radius r centred at (x, y).
void draw_star(float x, float y, float r, float angle, float alpha);
// Sleep letter Z of size x size centred at (x, y).
void draw_z(float x, float y, float size, float angle, float alpha);
// Level badge with its left end at x and its vertical centre at y; returns its width.
float draw_level(float x, float y, float size, int level, float alpha);

}  // namespace bunny
