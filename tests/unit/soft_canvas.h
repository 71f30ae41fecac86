// A window without a display for the drawing tests: a software renderer on
// a w x h ARGB memory surface, with a drawing context of its own made
// current. One owner for the three handles, released newest first.
#pragma once

#include <SDL3/SDL.h>

#include "draw/gpu.h"

namespace testutil {

class SoftCanvas {
public:
    SoftCanvas() = default;
    ~SoftCanvas() { close(); }
    SoftCanvas(const SoftCanvas&) = delete;
    SoftCanvas& operator=(const SoftCanvas&) = delete;

    // A fresh canvas in place of the last one; false when SDL or the
    // drawing layer refused (SDL_GetError says why), with nothing left open.
    bool open(int w, int h) {
        close();
        surf_ = SDL_CreateSurface(w, h, SDL_PIXELFORMAT_ARGB8888);
        if (surf_) ren_ = SDL_CreateSoftwareRenderer(surf_);
        if (ren_) ctx_ = gpu::create(ren_);
        if (!ctx_) {
            close();
            return false;
        }
        gpu::use(ctx_);
        return true;
    }

    // Leaves no drawing context current.
    void close() {
        if (ctx_) gpu::destroy(ctx_);
        ctx_ = nullptr;
        gpu::use(nullptr);
        if (ren_) SDL_DestroyRenderer(ren_);
        ren_ = nullptr;
        if (surf_) SDL_DestroySurface(surf_);
        surf_ = nullptr;
    }

    SDL_Surface* surface() const { return surf_; }
    SDL_Renderer* renderer() const { return ren_; }
    gpu::Ctx* ctx() const { return ctx_; }

private:
    SDL_Surface* surf_ = nullptr;
    SDL_Renderer* ren_ = nullptr;
    gpu::Ctx* ctx_ = nullptr;
};

}  // namespace testutil
