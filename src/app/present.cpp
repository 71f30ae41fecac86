// Partial frames of the main window on SDL's software renderer.
#include "app/present.h"

#include <vector>

#include "app/state.h"
#include "draw/gpu_damage.h"

namespace app::present {

namespace {

// The software renderer draws straight into the window's surface, which
// keeps its pixels between frames.
bool partial(const View& v) { return v.window && v.renderer && v.ctx && v.ctx->software; }

}  // namespace

void begin(View& v) {
    if (partial(v)) gpu::record_frame();
}

void end(View& v) {
    if (!partial(v)) {
        SDL_RenderPresent(v.renderer);
        return;
    }
    // A minimised or covered window shows nothing: the frame's state and
    // sounds went on as usual, only its pixels are not made. The window is
    // drawn whole once it can be seen again.
    if (SDL_GetWindowFlags(v.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_OCCLUDED)) {
        gpu::discard_frame();
        return;
    }
    // The renderer draws into the window's surface; pictures the drawing
    // layer can copy by hand go straight into it.
    SDL_Surface* surface = SDL_GetWindowSurface(v.window);
    if (surface && (surface->w != v.out_w || surface->h != v.out_h)) surface = nullptr;
    const std::vector<SDL_Rect> rects = gpu::finish_frame(v.out_w, v.out_h, surface);
    if (rects.empty()) return;
    SDL_FlushRenderer(v.renderer);
    if (!SDL_UpdateWindowSurfaceRects(v.window, rects.data(), static_cast<int>(rects.size()))) {
        // No surface to update (it is being replaced): the whole frame again.
        gpu::repaint_all(v.ctx);
        SDL_RenderPresent(v.renderer);
    }
}

void repaint(View& v) {
    if (v.ctx) gpu::repaint_all(v.ctx);
}

}  // namespace app::present
