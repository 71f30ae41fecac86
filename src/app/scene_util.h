// Small helpers shared by the scene's source files. UI thread only.
#pragma once

#include <algorithm>
#include <random>

#include "app/state.h"
#include "draw/gpu.h"

namespace app::scene {

inline constexpr float kPi = 3.14159265358979f;

// Text colours of the scene (alpha set per text).
inline constexpr gpu::RGBA kPrimary{0.93f, 0.94f, 0.98f, 1.f};
inline constexpr gpu::RGBA kSecondary{0.8f, 0.82f, 0.92f, 1.f};
inline constexpr gpu::RGBA kTimeLine{0.55f, 1.f, 0.95f, 1.f};
inline constexpr gpu::RGBA kError{1.f, 0.36f, 0.42f, 1.f};

inline gpu::RGBA with_alpha(gpu::RGBA c, float a) {
    c.a = a;
    return c;
}

// A fresh uniform number in [0, 1) from the application's generator.
inline float rnd() {
    const float v = std::generate_canonical<float, 24>(S->rng);
    // Some library versions can round up to exactly 1.
    return v < 1.f ? v : 0.99999994f;
}

inline float clamp01(float x) { return std::clamp(x, 0.f, 1.f); }

inline float ease_out_cubic(float x) {
    const float k = 1.f - x;
    return 1.f - k * k * k;
}

// The layout unit of the view being drawn (1 without one).
inline float unit() { return V ? V->ui : 1.f; }

}  // namespace app::scene
