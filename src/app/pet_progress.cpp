// The pet's progress ring: while a job runs with the main window closed, a
// small ring beside the bunny fills as the work gets done, and with the
// pointer over the pet the percentage shows under it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/frame.h"
#include "app/state.h"
#include "app/widgets.h"

namespace app {

namespace {

constexpr float kPi = 3.14159265358979f;

// The pointer is over the pet window (its outline, that is: the shape).
bool pointer_over(const View& v) {
    if (v.mouse_x >= 0.f && v.mouse_y >= 0.f) return true;
    if (!v.window) return false;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(v.window, &x, &y);
    SDL_GetWindowSize(v.window, &w, &h);
    return S->gmouse_x >= x && S->gmouse_x < x + w && S->gmouse_y >= y && S->gmouse_y < y + h;
}

}  // namespace

std::string percent_text(float p) {
    const float clamped = p < 0.f ? 0.f : (p > 1.f ? 1.f : p);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d %%", static_cast<int>(std::trunc(clamped * 100.f + 0.5f)));
    return buf;
}

void draw_pet_progress(const View& v, float F, float p) {
    const float ow = static_cast<float>(v.out_w), oh = static_cast<float>(v.out_h);
    const float r = 0.075f * F;
    const float cx = ow - r - 0.06f * F, cy = r + 0.06f * F;
    const float width = 0.032f * F;
    const float clamped = p < 0.f ? 0.f : (p > 1.f ? 1.f : p);
    // A dark disc keeps the ring readable on any desktop.
    gpu::dot(cx, cy, r + 0.6f * width, {0.06f, 0.07f, 0.14f, 0.85f});
    gpu::arc(cx, cy, r, width, 0.f, 2.f * kPi, [](float) { return gpu::RGBA{1.f, 1.f, 1.f, 0.22f}; });
    if (clamped > 0.005f)
        gpu::arc(cx, cy, r, width, -0.5f * kPi, -0.5f * kPi + 2.f * kPi * clamped,
                 [](float) { return gpu::RGBA{0.2f, 0.88f, 0.82f, 1.f}; });
    if (!pointer_over(v)) return;
    const std::string text = percent_text(clamped);
    const float px = 0.085f * F;
    const float tw = static_cast<float>(gpu::text_w(text, px, true));
    const float th = static_cast<float>(gpu::text_h(px));
    const float pad = 0.35f * th;
    float bx = cx - tw / 2.f - pad;
    if (bx + tw + 2.f * pad > ow - 2.f) bx = ow - 2.f - tw - 2.f * pad;
    const float by = std::min(cy + r + width + 0.03f * F, oh - th - 2.f * pad - 2.f);
    gpu::rect(bx, by, tw + 2.f * pad, th + 2.f * pad, {0.06f, 0.07f, 0.14f, 0.9f});
    gpu::text(text, px, true, bx + pad, by + pad, kText, 0);
}

}  // namespace app
