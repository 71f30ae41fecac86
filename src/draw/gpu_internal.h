#pragma once
// Pieces shared by the gpu_*.cpp files; not for use outside the drawing layer.

#include <cstdint>
#include <string>
#include <vector>

#include <SDL3/SDL.h>

#include "draw/gpu.h"

namespace gpu::detail {

// The current context (null at start) and the premultiplied blend mode.
extern Ctx* C;
extern SDL_BlendMode g_premul;

// How a texture is copied: its colour and alpha modulation bytes, and, when
// `modes` is set, a blend and scale mode of its own (otherwise it keeps the
// premultiplied blend and linear scaling it was made with).
struct Tint {
    uint8_t mod[4] = {255, 255, 255, 255};
    bool modes = false;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_ScaleMode scale = SDL_SCALEMODE_LINEAR;
};
// The tint of a premultiplied texture drawn in c at opacity clamp(c.a).
Tint tint(RGBA c);

// Where every drawing call reaches the renderer. While the context records
// (gpu_damage.h) the call is kept for the end of the frame instead. id names
// the texture's picture (Entry::id, or the dot's).
// e, when given, is the cache entry behind tex (its pixels may be drawn from).
void put_texture(SDL_Texture* tex, uint64_t id, const Tint& t, const SDL_FRect& dst, double angle,
                 const SDL_FPoint* pivot, SDL_FlipMode flip, bool rotated, const Entry* e = nullptr);
void put_fill(const SDL_FRect& r, RGBA clamped);
void put_geometry(const SDL_Vertex* v, int nv, const int* idx, int ni);
// The clip rectangle in screen pixels; null: none.
void put_clip(const SDL_Rect* r);
// Frees a context's recording.
void drop_recording(Ctx& ctx);

// The soft round dot on a w x h picture: white, opaque in the middle, fading
// to nothing at the rim.
void paint_dot(cairo_t* cr, int w, int h);

// Cache limits: more than kCacheMax entries shrink towards kCacheKeep.
constexpr std::size_t kCacheMax = 400;
constexpr std::size_t kCacheKeep = 300;

// x of a span [x, x + w) as drawn: reflected when the context mirrors.
inline float mx(float x, float w) { return C && C->mirror > 0.f ? C->mirror - x - w : x; }
inline bool mirrored() { return C && C->mirror > 0.f; }

// Each component clamped to [0, 1].
RGBA col(RGBA c);
// 0..1 to a byte: truncate(v * 255 + 0.5), saturating.
uint8_t to_byte(float v);
// Applies a tint to the texture (its modes only when the tint has them).
void apply_tint(SDL_Texture* tex, const Tint& t);

// A static ARGB8888 texture with linear scaling and the premultiplied blend
// mode, filled from premultiplied pixels. Null when SDL refuses.
SDL_Texture* make_texture(SDL_Renderer* r, const void* pixels, int w, int h, int pitch);

// A texture of a painting on a fresh transparent w x h picture (as
// make_texture); with `pixels`, a copy of its pixels, rows packed, goes there
// too. Null when Cairo or SDL refuses.
SDL_Texture* painted_texture(SDL_Renderer* r, int w, int h, const Painter& paint, std::vector<uint32_t>* pixels);

// Drops least recently used entries when the cache is over its limit; entries
// used in the current frame always stay. Runs before every insertion.
void evict(Ctx& ctx);
// Evicts, then stores a new entry stamped with the current frame (with a
// copy of its pixels for a software renderer, or none).
const Entry* insert(Ctx& ctx, const std::string& key, SDL_Texture* tex, int w, int h, int baseline,
                    std::vector<uint32_t> pixels = {});

// Text size after the text scale, rounded to half pixels.
float effective_px(float px);
// "T<px'>%.2f<b|r>|<text>"
std::string text_key(const std::string& s, float px_eff, bool bold);
// "S<w>x<h>|<key>"
std::string shape_key(const std::string& key, int w, int h);
// Cached texture of a text line (created on a miss), or null.
const Entry* text_entry(const std::string& s, float px, bool bold);
// The inked box of a coverage bitmap w x h (rows top to bottom).
Ink ink_of(const uint8_t* alpha, int w, int h, int baseline);

// A constant-width triangle strip along the points, one colour per point.
// mask (one flag per point, may be null) keeps only segments with both ends set.
void band(const std::vector<SDL_FPoint>& pts, const std::vector<RGBA>& cols, float width,
          const std::vector<bool>* mask, bool closed);

// Points of an arc: angle 0 points up, angles grow clockwise; at least 9 points.
// Empty when a0 >= a1.
std::vector<SDL_FPoint> arc_points(float cx, float cy, float r, float a0, float a1);

// Closed clockwise outline of a rounded rectangle, starting where the top
// edge meets the top-right corner; the corner radius is at most half the
// smaller side.
std::vector<SDL_FPoint> round_rect_outline(float x, float y, float w, float h, float radius);

// Dashes along a closed outline: per point its position 0..1 along the
// outline and whether it lies on a dash. The period is stretched so that a
// whole number of periods fits. False (nothing to draw) for an empty outline
// or a period that is not positive.
struct DashLayout {
    std::vector<float> pos;
    std::vector<bool> on;
    float stretch = 1.f;
};
bool dash_layout(const std::vector<SDL_FPoint>& pts, float dash, float gap, float phase, DashLayout& out);

}  // namespace gpu::detail
