// TEMPORARY stand-ins until the panel helpers are merged.
#include <cmath>
#include "app/state.h"
#include "app/widgets.h"
namespace app {
gpu::RGBA spectrum(float x) {
    // Only the fractional part of x counts, so the colours repeat every 1; floor also wraps
    // negatives, so -0.25 gives 0.75.
    const float u = x - std::floor(x);
    if (u < 1.f / 3.f) {
        const float s = 3.f * u;
        // Each of the three segments ends where the next begins, so the loop has no jumps; at u =
        // 1/3 both sides give (0.58, 0.4, 1).
        return {0.2f + 0.38f * s, 0.88f - 0.48f * s, 0.82f + 0.18f * s, 1.f};
    }
    if (u < 2.f / 3.f) {
        const float s = 3.f * (u - 1.f / 3.f);
        return {0.58f + 0.42f * s, 0.4f - 0.02f * s, 1.f - 0.34f * s, 1.f};
    }
    const float s = 3.f * (u - 2.f / 3.f);
    return {1.f - 0.8f * s, 0.38f + 0.5f * s, 0.66f + 0.16f * s, 1.f};
}
float scaled(float length) {
    const float t = gpu::text_scale();
    // Text scales below 1 never shrink lengths: 36 at ui 2 gives 108 at text scale 1.5 and 72 at
    // 0.8.
    return length * V->ui * (t > 1.f ? t : 1.f);
}
void card(const Box& r, const std::string&, float alpha) { gpu::rect(r.x, r.y, r.w, r.h, {0.07f, 0.07f, 0.15f, alpha}); }
void pill(const Box& r, const std::string& text, bool, std::int32_t id, float size, bool) {
    gpu::rect(r.x, r.y, r.w, r.h, {1, 1, 1, 0.1f});
    gpu::text(text, size, false, r.x + r.w / 2, r.y, {1, 1, 1, 1}, 1);
    // The box and its id are recorded for pointer hit tests.
    V->buttons.push_back({r.x, r.y, r.w, r.h, id});
}
// Returns the text as given, whatever the size and width.
std::string fit(const std::string& text, float, float, bool) { return text; }
float button_w(const std::string& text, float size, float min_w) {
    // Padding totals twice the text size, never below min_w: size 14.5 and text width 100 give
    // 129.
    return std::max(min_w, static_cast<float>(gpu::text_w(text, size, false)) + 2 * size);
}
void hash_line(float x, float y, float, const std::string& label, const std::string&, std::int32_t) {
    gpu::text(label, 12, false, x, y, {1, 1, 1, 1}, 0);
}
}  // namespace app
