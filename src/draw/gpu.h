#pragma once
// Immediate-mode 2D drawing on an SDL renderer. Expensive pictures (text,
// Cairo paintings) become textures once and live in a per-context cache keyed
// by a string; every frame only copies textures and sends a little geometry.
// All calls act on the current context (gpu::use); only the UI thread draws.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <cairo.h>

struct SDL_Renderer;
struct SDL_Texture;

namespace gpu {

// Straight (not premultiplied) colour, nominally 0..1; every call clamps.
struct RGBA {
    float r = 0.f;
    float g = 0.f;
    float b = 0.f;
    float a = 0.f;
};

// The inked part of a text's picture, relative to its top-left corner, with
// the baseline; all zero for an empty or unrenderable text.
struct Ink {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    int baseline = 0;
};

// One cached texture. The textures hold premultiplied ARGB8888 pixels.
struct Entry {
    SDL_Texture* tex = nullptr;  // owned by the cache
    int32_t w = 0;
    int32_t h = 0;
    int32_t baseline = 0;        // text: pixels from the top to the baseline; shapes: 0
    uint64_t last_used = 0;      // frame of the last lookup or insertion
    Ink ink;                     // text: the inked box; shapes: empty
    uint64_t id = 0;             // names this picture within its context (never reused)
    // On SDL's software renderer: a copy of a painting's premultiplied
    // pixels (w x h, rows packed), which turned and scaled copies are drawn
    // from by hand; empty otherwise and for texts and large pictures.
    std::vector<uint32_t> pixels;
};

// The drawing calls a context keeps while it records (gpu_damage.h).
struct Recording;

// A text drawn outside the box it belongs to (see push_box).
struct Stray {
    std::string text;
    float x = 0.f, y = 0.f, w = 0.f, h = 0.f;      // where the text landed
    float bx = 0.f, by = 0.f, bw = 0.f, bh = 0.f;  // the box it had to stay in
};

// Drawing context of one renderer (one per window).
struct Ctx {
    SDL_Renderer* renderer = nullptr;  // not owned
    SDL_Texture* dot = nullptr;        // soft round dot, owned; null if it could not be made
    uint64_t frame = 0;
    std::unordered_map<std::string, Entry> cache;
    std::vector<std::array<float, 4>> boxes;  // pushed boxes, innermost last
    std::vector<Stray> strays;                // of the current frame
    float mirror = 0.f;                       // > 0: x is drawn at mirror - x (see set_mirror)
    uint64_t next_id = 1;                     // the next Entry::id
    uint64_t dot_id = 0;                      // the dot texture's id
    Recording* rec = nullptr;                 // owned; null until the context first records
    bool software = false;                    // the renderer is SDL's software renderer
};

// Paints one picture on a fresh, transparent ARGB32 image surface of w x h.
using Painter = std::function<void(cairo_t* cr, int w, int h)>;
// Colour at a position 0..1 along a stroke.
using ColorFn = std::function<RGBA(float t)>;

// Contexts.
Ctx* create(SDL_Renderer* renderer);
void destroy(Ctx* ctx);
void use(Ctx* ctx);
Ctx* current();
SDL_Renderer* renderer();
// Starts a frame: counts it for the cache and forgets the last frame's
// boxes and strays.
void begin_frame();

// Layout check. While a box is pushed, every text drawn must lie inside the
// innermost one (half a pixel of rounding allowed); a text that does not is
// recorded in strays() for this frame. Boxes nest; pop_box removes the last.
void push_box(float x, float y, float w, float h);
void pop_box();
const std::vector<Stray>& strays();

// Right-to-left layouts. While the current context has a mirror width W > 0,
// everything is drawn reflected about the vertical line x = W / 2: an x of
// the caller lands at W - x, pictures and strokes are flipped, and texts
// keep their reading direction but swap their anchor (left-aligned text ends
// at W - x). Callers lay out left to right as usual. 0 switches it off.
void set_mirror(float width);
float mirror();
// Where a caller's x lands on screen, and back (the same reflection).
float mirror_x(float x);

// Drawing is limited to the rectangle (mirrored like everything else) until
// unclip. Not nested.
void clip(float x, float y, float w, float h);
void unclip();

// Global text scale (all contexts), clamped to [0.5, 3].
void set_text_scale(float s);
float text_scale();

// Text. px is multiplied by the text scale and rounded to half pixels.
int text_h(float px);
int text_w(const std::string& s, float px, bool bold);
// Height of the drawn picture of s: above text_h when a script's glyphs
// reach higher or lower than the first font's line.
int text_box_h(const std::string& s, float px, bool bold);
Ink text_ink(const std::string& s, float px, bool bold);
// The y at which to draw s so that it looks vertically centred on cy: the
// middle of its ink, with what hangs below the baseline counted half (so
// Latin labels with and without descenders sit alike, and scripts whose
// marks reach far above or below stay clear of the edges).
float text_centre_y(const std::string& s, float px, bool bold, float cy);
// Draws s with its ink centred on (cx, cy): horizontally on the inked width,
// vertically as text_centre_y. For labels in chips, buttons and badges.
void text_mid(const std::string& s, float px, bool bold, float cx, float cy, RGBA c);
// align 0: x is the left edge, 1: the centre, 2: the right edge.
void text(const std::string& s, float px, bool bold, float x, float y, RGBA c, int align);

// Untextured fills.
void rect(float x, float y, float w, float h, RGBA c);
void vgrad(float x, float y, float w, float h, RGBA top, RGBA bottom);

// Textured pictures. A painting is cached as "S<w>x<h>|<key>" and its painter
// runs only on a miss, so the key must name everything that changes it.
void dot(float cx, float cy, float r, RGBA c);
const Entry* shape_entry(const std::string& key, int w, int h, const Painter& paint);
void shape(const std::string& key, int w, int h, const Painter& paint,
           float x, float y, float alpha, float angle);
void sprite(const std::string& key, int w, int h, const Painter& paint,
            float x, float y, float dw, float dh, float angle, float ax, float ay, float alpha);
// Copies an opaque painting over (0, 0, w, h) without blending (a software
// renderer does that several times faster than a blended copy), pixel for
// pixel when the painting has that size, else stretched. False when nothing
// could be drawn.
bool cover(const Entry* e, float w, float h);

// Strokes built from triangle strips (no joins, no caps).
void polyline(const float* xy, int n, float width, RGBA c);
void arc(float cx, float cy, float r, float width, float a0, float a1, const ColorFn& color);
void dashed_round_rect(float x, float y, float w, float h, float radius, float width,
                       float dash, float gap, float phase, const ColorFn& color);

}  // namespace gpu
