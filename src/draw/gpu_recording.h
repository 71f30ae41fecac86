#pragma once
// A context's recording of one frame's drawing calls (gpu_damage.h): kept
// by gpu_record.cpp, drawn again by gpu_replay.cpp. Drawing layer only.

#include <cstdint>
#include <vector>

#include <SDL3/SDL.h>

#include "draw/gpu_damage.h"
#include "draw/gpu_internal.h"

namespace gpu {

struct Recording {
    struct Call {
        enum class Kind : uint8_t { Texture, Fill, Geometry } kind = Kind::Fill;
        SDL_Texture* tex = nullptr;
        const Entry* entry = nullptr;  // the cache entry behind tex, if any
        SDL_FRect dst{};
        double angle = 0.0;
        SDL_FPoint pivot{};
        bool has_pivot = false;
        bool rotated = false;
        SDL_FlipMode flip = SDL_FLIP_NONE;
        detail::Tint tint;
        SDL_FColor fill{};
        int v0 = 0, nv = 0, i0 = 0, ni = 0;  // Geometry: slices of verts and idx
        bool clipped = false;
        SDL_Rect clip{};
    };
    bool on = false;       // this frame is being recorded
    bool repaint = true;   // the next finished frame draws everything
    int w = 0, h = 0;      // output size of the last finished frame
    std::vector<Call> calls;
    std::vector<Mark> marks;  // one per call
    std::vector<Mark> last;   // the last finished frame's
    std::vector<SDL_Vertex> verts;
    std::vector<int> idx;
    bool clipped = false;  // the clip in force while recording
    SDL_Rect clip{};
};

namespace detail {

// The current context's recording while it records, else null.
inline Recording* recording() { return C && C->rec && C->rec->on ? C->rec : nullptr; }

}  // namespace detail

}  // namespace gpu
