// The experience bar along the main window's bottom edge: level badge,
// progress towards the next level, the points, and the gain rising after a
// finished job.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/overlay_panel.h"
#include "app/state.h"
#include "app/tasks.h"
#include "app/widgets.h"
#include "app/xp_bar.h"

namespace app {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kTopLevel = 99999;

}  // namespace

void draw_xp_bar(float dt) {
    const float u = V->ui;
    const float s = gpu::text_scale();
    // Text scales above 1 grow the bar less than the text: s = 2 gives f = 1.6.
    const float f = s > 1.f ? 0.6f * s + 0.4f : 1.f;
    const float ow = static_cast<float>(V->out_w), oh = static_cast<float>(V->out_h);
    const float Hb = 34.f * u * f;
    const float by = oh - Hb;
    const float cy = by + Hb / 2.f;
    gpu::rect(0.f, by, ow, Hb, {0.f, 0.f, 0.f, 0.25f});
    gpu::rect(0.f, by, ow, 1.f, {1.f, 1.f, 1.f, 0.07f});

    const std::uint64_t xp = S->settings.xp;
    const int L = xp::level_of(xp);
    const std::uint64_t l = static_cast<std::uint64_t>(L);
    // Level l spans 25·l·(l−1) to 25·(l+1)·l points: level 3 runs from 150 to 300, so 225 points
    // fill half the bar (t = 0.5).
    const std::uint64_t lo = 25 * l * (l - 1), hi = 25 * (l + 1) * l;
    const float t = L >= kTopLevel ? 1.f : static_cast<float>(xp - lo) / static_cast<float>(hi - lo);
    // A new level starts the bar from its true, lower value at once.
    if (S->xp.shown < 0.f || S->xp.shown > t + 0.001f) S->xp.shown = t;
    // Eases the shown fill towards t by a share of 3·dt per frame, capped at 1: at 60 frames per
    // second about 5 % of the gap closes each frame.
    const float k = 3.f * dt >= 1.f ? 1.f : 3.f * dt;
    S->xp.shown += k * (t - S->xp.shown);
    const float shown = S->xp.shown;

    gpu::push_box(0.f, by, ow, Hb);
    float J = 22.f * u * (s > 1.f ? s : 1.f);
    const float since = S->now - S->xp.levelup_at;
    // For 1.2 s after a level-up the badge swells by up to 25 % along half a sine wave and returns
    // to its size.
    if (since >= 0.f && since < 1.2f) J *= 1.f + 0.25f * std::sin(since / 1.2f * kPi);
    const float bw = bunny::draw_level(14.f * u, cy, J, L, 1.f);

    const std::string text = xp_text(xp);
    const float px = 12.5f * u;
    const float tw = static_cast<float>(gpu::text_w(text, px, false));
    const float x0 = 14.f * u + bw + 14.f * u;
    const float TW = std::max(0.f, ow - 18.f * u - tw - 14.f * u - x0);
    const float ty = cy - 4.f * u;
    gpu::rect(x0, ty, TW, 8.f * u, {1.f, 1.f, 1.f, 0.08f});
    // Forty-eight segments shift in colour from left to right; each stops at the shown fill, and
    // the extra half pixel hides seams between neighbours.
    for (int i = 0; i < 48; ++i) {
        const float a = static_cast<float>(i) / 48.f;
        if (shown <= a) break;
        const float end = std::min(shown, static_cast<float>(i + 1) / 48.f);
        gpu::rect(x0 + a * TW, ty, (end - a) * TW + 0.5f, 8.f * u, {1.f, 0.78f - 0.4f * a, 0.3f + 0.36f * a, 1.f});
    }
    if (shown > 0.01f) gpu::dot(x0 + shown * TW, ty + 4.f * u, 10.f * u, {1.f, 0.9f, 0.5f, 0.6f});
    gpu::text(text, px, false, ow - 18.f * u, cy - text_box_h(text, px, false) / 2.f, kMuted, 2);
    gpu::pop_box();

    const float d = S->now - S->xp.gain_at;
    // The award starts at the fill's current end, rises 30 u per second and fades to transparent
    // over 1.8 s; a gain of 0 shows nothing.
    if (d < 1.8f && S->xp.gain != 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "+%llu XP", static_cast<unsigned long long>(S->xp.gain));
        gpu::text(buf, 16.f * u, true, x0 + shown * TW, by - 22.f * u - 30.f * u * d, {1.f, 0.88f, 0.45f, 1.f - d / 1.8f},
                  1);
    }
}

}  // namespace app
