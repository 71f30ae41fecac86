#pragma once
// Partial frames. A context that records keeps the frame's drawing calls in
// a list instead of sending them to the renderer; at the end of the frame
// the list is compared with the last frame's, and only the rectangles where
// the two differ are drawn (clipped to them, every call that reaches into
// them, in order). This needs a renderer whose target keeps its pixels from
// one frame to the next, such as SDL's software renderer on a window surface,
// and frames that begin by covering the output opaquely (as the main
// window's backdrop does), so that a pixel depends on this frame's calls
// alone.

#include <cstdint>
#include <vector>

#include <SDL3/SDL_rect.h>
#include <SDL3/SDL_surface.h>

#include "draw/gpu.h"

namespace gpu {

// One drawing call as frames compare it: a hash of everything that decides
// its pixels, and the pixels it can touch.
struct Mark {
    uint64_t hash = 0;
    SDL_Rect box{};
};

// Where two frames' lists of calls (each in drawing order) differ: the boxes
// of the calls that are not in both lists in the same order, cut to the
// output w x h and merged into at most `most` rectangles that do not
// overlap. Empty when the frames are alike.
std::vector<SDL_Rect> changed_rects(const std::vector<Mark>& before, const std::vector<Mark>& now, int w, int h,
                                    int most);

// Joins the rectangles (which do not overlap) so that each of the `wholes`
// touches at most one of them: a call that is costly to draw more than once
// (a turned picture) then is drawn once. The result does not overlap either.
std::vector<SDL_Rect> keep_whole(std::vector<SDL_Rect> rects, const std::vector<SDL_Rect>& wholes);

// Keeps the current context's drawing calls from now until finish_frame.
void record_frame();
// Draws what the recorded frame changed against the last finished one, on an
// output of w x h, and returns the rectangles drawn (empty: nothing changed).
// After repaint_all, a change of the output size or a first frame, the whole
// output is drawn and returned as one rectangle. `surface`, when given, is
// the 32-bit surface the software renderer draws into, unscaled: paintings
// that keep their pixels are then drawn into it by hand (soft_copy.h).
std::vector<SDL_Rect> finish_frame(int w, int h, SDL_Surface* surface = nullptr);
// Ends the recorded frame without drawing it (nobody can see it); the next
// finished frame draws everything.
void discard_frame();
// The target's pixels were lost: the next finished frame draws everything.
void repaint_all(Ctx* ctx);

}  // namespace gpu
