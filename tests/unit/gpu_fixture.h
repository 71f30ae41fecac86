// Headless drawing for the gpu tests: a software renderer on a memory surface.
#pragma once

#include <cstdint>

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include "draw/gpu.h"
#include "soft_canvas.h"

namespace gputest {

struct Px {
    int a, r, g, b;
};

class Canvas : public ::testing::Test {
protected:
    static constexpr int kW = 96;
    static constexpr int kH = 96;

    void SetUp() override {
        gpu::use(nullptr);
        ASSERT_TRUE(canvas_.open(kW, kH)) << SDL_GetError();
        surf_ = canvas_.surface();
        ren_ = canvas_.renderer();
        ctx_ = canvas_.ctx();
        gpu::begin_frame();
        clear(0, 0, 0);
    }

    void TearDown() override {
        canvas_.close();
        gpu::set_text_scale(1.0f);
    }

    // Opaque background.
    void clear(int r, int g, int b) {
        SDL_SetRenderDrawColor(ren_, static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b), 255);
        SDL_RenderClear(ren_);
    }

    Px at(int x, int y) {
        SDL_FlushRenderer(ren_);
        const auto* row = static_cast<const uint8_t*>(surf_->pixels) + y * surf_->pitch;
        const uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
        return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
                static_cast<int>(v & 255)};
    }

    // Number of pixels whose red, green or blue differs from the background.
    int lit(int x0, int y0, int x1, int y1, int bg_r = 0, int bg_g = 0, int bg_b = 0) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Px p = at(x, y);
                if (p.r != bg_r || p.g != bg_g || p.b != bg_b) ++n;
            }
        return n;
    }

    testutil::SoftCanvas canvas_;
    // The canvas's handles, under the names the tests use.
    SDL_Surface* surf_ = nullptr;
    SDL_Renderer* ren_ = nullptr;
    gpu::Ctx* ctx_ = nullptr;
};

}  // namespace gputest
