// What the pet window needs from X11 beyond SDL: the legacy window name, a
// bounded wait for the window to be mapped, and a bounding shape that follows
// the drawn pixels. libX11 and libXext are opened at run time through SDL's
// loader; without them (or off X11) everything falls back to plain SDL.
#pragma once

#include <cstdint>
#include <vector>

#include <SDL3/SDL.h>

namespace app::x11 {

// Sets the plain X11 window name (XStoreName) next to SDL's UTF-8 title.
void plain_title(SDL_Window* window, const char* title);

// Shows the window at (x, y). On X11 it maps the window itself and waits at
// most 2 s for the map; when the window manager keeps it unmapped longer, a
// warning is logged and the program goes on (SDL's own wait has no limit).
// With `framed` (x, y) is where the window manager's frame goes (X11's
// meaning of a move before the map); SDL, which counts from the client area
// and may not know the frame's size at this moment, is not asked to move it.
void show_window(SDL_Window* window, int x, int y, bool framed = false);

// Where the window's client area stands on the screen, as the X server
// knows it now (SDL's figure may lag behind a window manager's moves).
// False off X11; the caller then asks SDL.
bool client_origin(SDL_Window* window, int* x, int* y);

// Moves the window so that its frame's origin is at (x, y) (X11's meaning of
// a move; SDL's, off X11).
void move_frame(SDL_Window* window, int x, int y);

// Makes the window's bounding and input shape the pixels of `shape` whose
// alpha is not 0 (shape in render pixels, scaled to the window size). Falls
// back to SDL_SetWindowShape when the X11 route is not available.
void set_shape(SDL_Window* window, SDL_Surface* shape);

// One rectangle of a shape, in window pixels.
struct Span {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const Span&) const = default;
};

// The opaque area of ARGB8888 pixels (src_w x src_h, pitch in bytes) sampled
// onto a dst_w x dst_h grid, as row runs merged with identical runs of the
// rows below. Rectangles do not overlap.
std::vector<Span> shape_spans(const std::uint32_t* pixels, int src_w, int src_h, int pitch, int dst_w, int dst_h);

}  // namespace app::x11
