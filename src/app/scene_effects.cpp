// The scene's short-lived effects: hearts, sleep letters, flying documents,
// celebration particles and confetti. Each list is aged, drawn and pruned in
// one pass by the function that draws it.
#include <cmath>
#include <string>

#include "app/frame.h"
#include "app/scene.h"
#include "app/scene_paint.h"
#include "app/scene_util.h"
#include "app/widgets.h"

namespace app {

using scene::clamp01;
using scene::ease_out_cubic;
using scene::kPi;
using scene::rnd;

// Only an idle pose changes. For 1.3 s after giggle_at the figure giggles, with phase counting the
// seconds into it; the giggle wins over sleep, and sleep needs the Idle mode, no files dragged
// over and asleep().
void apply_giggle(bunny::Input& in) {
    if (in.pose != bunny::kIdle) return;
    if (S->now - S->giggle_at < 1.3f) {
        in.pose = bunny::kGiggle;
        in.phase = S->now - S->giggle_at;
    } else if (S->mode == Mode::Idle && !S->drop.over && asleep()) {
        in.pose = bunny::kSleep;
    }
}

void draw_zzz(const bunny::Input& in) {
    const float s = in.size;
    // Each letter's phase a runs 0..1 and is offset by a third from the next, advancing 0.35 per
    // second (one cycle about 2.9 s). Meanwhile the letter rises from 0.98 to 1.24 sizes above the
    // feet, grows, tilts from -10 to 10 and fades in and out with sin(pi a).
    for (int i = 0; i < 3; ++i) {
        const float fi = static_cast<float>(i);
        const float a = std::fmod(fi / 3.f + 0.35f * S->now, 1.f);
        bunny::draw_z(in.x + 0.07f * s + 0.03f * s * std::sin(5.f * a + 2.1f * fi), in.y - (0.98f + 0.26f * a) * s,
                      (0.07f + 0.08f * a) * s, 20.f * a - 10.f, 0.95f * std::sin(kPi * a));
    }
}

void draw_hearts(std::vector<Heart>& list, bool active, const bunny::Input& in, float top, float dt) {
    static const std::string key = "heart";
    static const gpu::Painter painter = paint_heart;
    const float s = in.size;
    // Hearts come at four a second whatever the frame rate: the fraction is carried over in
    // heart_acc. For example, dt 0.1 adds 0.4, so the third frame reaches 1.2, spawns one heart
    // and keeps 0.2.
    if (active) {
        S->fx.heart_acc += 4.f * dt;
        while (S->fx.heart_acc >= 1.f) {
            S->fx.heart_acc -= 1.f;
            Heart h;
            h.x = in.x + (0.44f * rnd() - 0.22f) * s;
            h.y = in.y - (0.55f + 0.3f * rnd()) * s;
            h.born = S->now;
            h.life = 1.2f + 0.6f * rnd();
            h.size = (0.09f + 0.05f * rnd()) * s;
            h.phase = 6.28f * rnd();
            list.push_back(h);
        }
    }
    // Pruning in place: each survivor is copied down to index keep, so order stays and the resize
    // below drops the rest without reallocating.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Heart h = list[i];
        const float t = S->now - h.born;
        const float y = h.y - 0.32f * s * t;
        // A heart goes when its life is not positive, when it has aged out, or when it has risen
        // above top, the header line.
        if (!(h.life > 0.f) || t / h.life >= 1.f || y < top) continue;
        list[keep++] = h;
        const float v = std::min(4.f * t, 1.f);
        // Fades near the top over 0.15 sizes plus a pixel, and over the last 40 % of its life.
        const float alpha =
            std::min(1.f, (y - top) / (0.15f * s + 1.f)) * std::min(1.f, 2.5f * (1.f - t / h.life));
        gpu::sprite(key, 48, 44, painter, h.x + 0.05f * s * std::sin(3.2f * t + h.phase), y, v * h.size,
                    0.92f * v * h.size, 12.f * std::sin(2.5f * t + h.phase), 0.5f, 0.5f, alpha);
    }
    list.resize(keep);
}

void draw_docs() {
    const float U = scene::unit();
    auto& list = S->fx.flydocs;
    std::size_t keep = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const FlyDoc d = list[i];
        const float u = (S->now - d.born) / d.life;
        // A non-positive life drops the entry whatever u came out as.
        if (!(d.life > 0.f) || u >= 1.f) continue;
        list[keep++] = d;
        // Ease-in-out cubic: slow start and end, e = 0.5 at u = 0.5. The sine below lifts the path
        // into an arc 90 units high at its middle.
        const float e = u < 0.5f ? 4.f * u * u * u : 1.f - std::pow(2.f - 2.f * u, 3.f) / 2.f;
        bunny::draw_doc(d.x0 + (d.x1 - d.x0) * e, d.y0 + (d.y1 - d.y0) * e - 90.f * U * std::sin(kPi * u),
                        34.f * U * (1.f - 0.35f * e), u * d.spin, std::min(1.f, 4.f * (1.f - u)));
    }
    list.resize(keep);
}

void draw_particles() {
    const float U = scene::unit();
    auto& list = S->fx.particles;
    std::size_t keep = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Particle p = list[i];
        const float u = (S->now - p.born) / p.life;
        if (!(p.life > 0.f) || u >= 1.f) continue;
        list[keep++] = p;
        const float e = ease_out_cubic(clamp01(u));
        const float x = p.x0 + (p.x1 - p.x0) * e;
        // A sag growing with u squared gives the sparkles a falling curve after the eased burst.
        const float y = p.y0 + (p.y1 - p.y0) * e + 60.f * U * u * u;
        const gpu::RGBA c = spectrum(0.05f * S->now + p.hue);
        gpu::dot(x, y, 3.2f * p.size, {c.r, c.g, c.b, 0.35f * (1.f - u)});
        // Each sparkle is a wide faint glow plus a core lightened halfway to white.
        gpu::dot(x, y, p.size, {(c.r + 1.f) / 2.f, (c.g + 1.f) / 2.f, (c.b + 1.f) / 2.f, 0.9f * (1.f - u)});
    }
    list.resize(keep);
}

void spawn_particles(float x, float y, float u) {
    // Appends 80 sparkles, so a burst adds to any still flying. Each gets a distance of 60u..240u,
    // a life of 0.6..1.3 s and a size of 3u..8u.
    S->fx.particles.reserve(S->fx.particles.size() + 80);
    for (int i = 0; i < 80; ++i) {
        Particle p;
        p.x0 = x;
        p.y0 = y;
        const float a = 2.f * kPi * rnd();
        const float d = 60.f * u + (240.f * u - 60.f * u) * rnd();
        p.x1 = x + d * std::cos(a);
        p.y1 = y + d * std::sin(a);
        p.born = S->now;
        p.life = 0.6f + 0.7f * rnd();
        p.size = 3.f * u + (8.f * u - 3.f * u) * rnd();
        p.hue = rnd();
        S->fx.particles.push_back(p);
    }
}

void spawn_confetti(float out_w, float u) {
    // A new celebration replaces any confetti left over. Pieces start 10u..420u above the top
    // edge, so they rain in staggered.
    S->fx.confetti.clear();
    S->fx.confetti.reserve(140);
    for (int i = 0; i < 140; ++i) {
        Confetti c;
        c.x = out_w * rnd();
        c.y = -(10.f * u + (420.f * u - 10.f * u) * rnd());
        c.vx = -40.f * u + 80.f * u * rnd();
        c.vy = 110.f * u + (210.f * u - 110.f * u) * rnd();
        c.angle = 360.f * rnd();
        c.spin = -260.f + 520.f * rnd();
        c.wobble = 4.f + 7.f * rnd();
        c.w = 7.f * u + (12.f * u - 7.f * u) * rnd();
        c.h = 11.f * u + (18.f * u - 11.f * u) * rnd();
        c.born = S->now;
        c.life = 3.2f + 1.4f * rnd();
        // The colour index is clamped again when drawn.
        c.colour = static_cast<std::int32_t>(6.99f * rnd());
        S->fx.confetti.push_back(c);
    }
}

void draw_confetti(float dt) {
    static const gpu::Painter painters[7] = {
        [](cairo_t* cr, int w, int h) { paint_confetti(cr, w, h, 0); },
        [](cairo_t* cr, int w, int h) { paint_confetti(cr, w, h, 1); },
        [](cairo_t* cr, int w, int h) { paint_confetti(cr, w, h, 2); },
        [](cairo_t* cr, int w, int h) { paint_confetti(cr, w, h, 3); },
        [](cairo_t* cr, int w, int h) { paint_confetti(cr, w, h, 4); },
        [](cairo_t* cr, int w, int h) { paint_confetti(cr, w, h, 5); },
        [](cairo_t* cr, int w, int h) { paint_confetti(cr, w, h, 6); },
    };
    const float U = scene::unit();
    // Pieces are dropped 30 units below the window's bottom; without a view that line is at 30
    // units.
    const float bottom = (V ? static_cast<float>(V->out_h) : 0.f) + 30.f * U;
    auto& list = S->fx.confetti;
    std::size_t keep = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Unlike the other effects, confetti keeps its state: velocity and position are stepped by
        // dt each frame and written back.
        Confetti c = list[i];
        const float age = S->now - c.born;
        if (age > c.life || c.y > bottom) continue;
        // Falls faster by 140 units/s² up to 260 units/s.
        c.vy = std::min(260.f * U, c.vy + 140.f * U * dt);
        c.x += (45.f * U * std::sin(c.angle + 2.3f * age) + c.vx) * dt;
        c.y += c.vy * dt;
        list[keep++] = c;
        const int k = c.colour < 0 ? 0 : (c.colour > 6 ? 6 : c.colour);
        // The width swings between 15 % and 100 % with |cos(age*wobble)|, so the piece seems to
        // flip. It fades over its last 0.8 s.
        gpu::sprite(confetti_key(k), 16, 24, painters[k], c.x, c.y,
                    (std::fabs(std::cos(age * c.wobble)) * 0.85f + 0.15f) * c.w, c.h, c.angle + c.spin * age, 0.5f,
                    0.5f, std::min(1.f, (c.life - age) / 0.8f));
    }
    list.resize(keep);
}

}  // namespace app
