// The job animations of the scene: the hammering ogres with the document
// pile and the hopping bunny (packing and joining), the shaking parcel that
// documents fly out of (unpacking), and the finished parcel popping up.
#include <cmath>
#include <random>
#include <string>

#include "app/scene.h"
#include "app/scene_util.h"
#include "i18n/i18n.h"
#include "sfx/sfx.h"

namespace app {

using scene::clamp01;
using scene::ease_out_cubic;
using scene::kPi;
using scene::rnd;

namespace {

// At these values the blows fall 0.248 s and 0.558 s into each 0.62 s hop.
constexpr float kCycle = 0.62f;   // seconds per hop
constexpr float kBlowA = 0.4f;    // cycle positions of the two blows
constexpr float kBlowB = 0.9f;

}  // namespace

// The cycle number k is age/kCycle, and u is the fraction into the cycle. Example: age 1.5 gives k
// 2 and u 0.419, so blow_a fires once if hit_a is not yet 2. A negative or NaN age counts as 0.
// The indices live in the caller's state across frames, so a frame that passes a blow's moment
// still fires it, once.
Beat hammer_beat(float age, std::int32_t& hop_index, std::int32_t& hit_a, std::int32_t& hit_b) {
    Beat b;
    if (!(age > 0.f)) age = 0.f;
    b.k = static_cast<std::int32_t>(age / kCycle);
    b.u = std::fmod(age, kCycle) / kCycle;
    if (b.k != hop_index) {
        hop_index = b.k;
        b.hop = b.k > 0;
    }
    if (b.u >= kBlowA && hit_a != b.k) {
        hit_a = b.k;
        b.blow_a = true;
    }
    if (b.u >= kBlowB && hit_b != b.k) {
        hit_b = b.k;
        b.blow_b = true;
    }
    return b;
}

float ogre_swing(float u, float p) {
    float d = u - p;
    // d is wrapped into [-0.5, 0.5), so a blow near the cycle's end also swings across the wrap.
    // Example: p 0.9 and u 0.05 give d 0.15 and a swing of 0.42.
    if (d < -0.5f) d += 1.f;
    if (d >= 0.5f) d -= 1.f;
    // The last 0.16 of the cycle before the blow brings the hammer down quadratically, speeding
    // up; the 0.26 after it lifts it back linearly.
    if (d >= -0.16f && d < 0.f) {
        const float k = (d + 0.16f) / 0.16f;
        return k * k;
    }
    if (d >= 0.f && d < 0.26f) return 1.f - d / 0.26f;
    return 0.f;
}

// Each blow adds 41 pieces, told apart by kind for draw_hitfx: a flash, a ring, 26 sparks, 7 dust
// puffs, 3 documents and 3 circling stars. push tilts the sparks and documents sideways: +1 for
// the left ogre, -1 for the right.
void hit_effect(float x, float y, float push) {
    const float U = scene::unit();
    const float now = S->now;
    auto piece = [&](std::int32_t kind) {
        HitFx h;
        h.kind = kind;
        h.x = x;
        h.y = y;
        h.born = now;
        return h;
    };
    auto& hits = S->fx.hits;
    HitFx flash = piece(0);
    flash.life = 0.16f;
    flash.size = 70.f * U;
    hits.push_back(flash);
    HitFx ring = piece(1);
    ring.life = 0.38f;
    ring.size = 95.f * U;
    hits.push_back(ring);
    for (int i = 0; i < 26; ++i) {
        HitFx s = piece(2);
        // Angles between -0.95 pi and -0.05 pi point the sparks upwards, since screen y grows
        // downwards.
        const float th = -0.95f * kPi + 0.9f * kPi * rnd();
        const float v = 260.f * U + 360.f * U * rnd();
        (void)rnd();  // kept so that the sequence of numbers stays the same
        s.size = 3.f * U + 3.f * U * rnd();
        s.life = 0.35f + 0.4f * rnd();
        s.vx = 120.f * U * push + v * std::cos(th);
        s.vy = v * std::sin(th);
        hits.push_back(s);
    }
    for (int i = 0; i < 7; ++i) {
        HitFx p = piece(3);
        p.size = 14.f * U + 12.f * U * rnd();
        p.life = 0.6f + 0.4f * rnd();
        p.vy = 35.f * U * rnd() - 40.f * U;
        p.vx = 320.f * U * rnd() - 160.f * U;
        hits.push_back(p);
    }
    for (int i = 0; i < 3; ++i) {
        HitFx d = piece(4);
        d.spin = 1440.f * rnd() - 720.f;
        d.angle = 360.f * rnd();
        d.size = 12.f * U + 6.f * U * rnd();
        d.life = 0.8f + 0.4f * rnd();
        d.vy = 220.f * U * rnd() - 520.f * U;
        const float k = (60.f * U + 160.f * U * rnd()) * push;
        d.vx = 120.f * U * rnd() - 60.f * U + k;
        hits.push_back(d);
    }
    for (int i = 0; i < 3; ++i) {
        HitFx s = piece(5);
        s.life = 0.75f;
        s.angle = 120.f * static_cast<float>(i);
        s.size = 8.f * U + 4.f * U * rnd();
        hits.push_back(s);
    }
    constexpr std::size_t kMaxHits = 600;
    // Past 600 pieces, about 14 blows' worth, the oldest are dropped.
    if (hits.size() > kMaxHits) hits.erase(hits.begin(), hits.end() - kMaxHits);
    // The shake time makes hammer_scene wobble the pile.
    S->fx.shake_at = now;
}

void draw_hitfx() {
    const float U = scene::unit();
    const float g = 1300.f * U;
    auto& hits = S->fx.hits;
    std::size_t keep = 0;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const HitFx h = hits[i];
        const float t = S->now - h.born;
        const float u = t / h.life;
        // Every piece's position is a closed form of its age, so only born and life must be
        // stored. g is the gravity, 1300 units/s².
        if (!(h.life > 0.f) || u >= 1.f) continue;
        hits[keep++] = h;
        const float e = ease_out_cubic(clamp01(u));
        switch (h.kind) {
            case 0:
                gpu::dot(h.x, h.y, (0.6f + 0.6f * u) * h.size, {1.f, 0.97f, 0.85f, 0.9f * (1.f - u)});
                break;
            case 1: {
                const gpu::RGBA c{1.f, 0.9f, 0.6f, 0.75f * (1.f - u)};
                gpu::arc(h.x, h.y, h.size * e, U * (1.f + 5.f * (1.f - u)), 0.f, 2.f * kPi,
                         [c](float) { return c; });
                break;
            }
            case 2: {
                // A spark is a streak from where it was 45 ms ago to where it is now, with a glow
                // at its head.
                const float t0 = t - 0.045f;
                const float xy[4] = {h.x + h.vx * t0, h.y + h.vy * t0 + g * t0 * t0 / 2.f, h.x + h.vx * t,
                                     h.y + h.vy * t + g * t * t / 2.f};
                const gpu::RGBA c{1.f, 0.95f - 0.5f * u, 0.6f - 0.45f * u, 1.f - u};
                gpu::polyline(xy, 2, (1.f - 0.6f * u) * h.size, c);
                gpu::dot(xy[2], xy[3], 2.4f * h.size, {c.r, c.g, c.b, 0.45f * (1.f - u)});
                break;
            }
            case 3:
                gpu::dot(h.x + h.vx * e, h.y + h.vy * e, (0.6f + 1.2f * e) * h.size,
                         {0.78f, 0.74f, 0.92f, 0.3f * (1.f - u)});
                break;
            case 4:
                bunny::draw_doc(h.x + h.vx * t, h.y + h.vy * t + 0.4f * g * t * t, h.size, h.angle + h.spin * t,
                                std::min(1.f, 3.f * (1.f - u)));
                break;
            case 5: {
                // Stars circle at 420 degrees a second, starting 120 degrees apart, and drift 20
                // units up as they fade.
                const float phi = (420.f * t + h.angle) * kPi / 180.f;
                bunny::draw_star(h.x + 34.f * U * std::cos(phi), h.y - 46.f * U - 12.f * U * std::sin(phi) - 20.f * U * u,
                                 (1.f - 0.3f * u) * h.size, 300.f * t, 1.f - u * u);
                break;
            }
            default:
                break;
        }
    }
    hits.resize(keep);
}

float draw_pile(float x, float y, float press, float bulge, float alpha) {
    if (S->work.pile_count < 1) return y;
    const float U = scene::unit();
    // The fixed seed gives each sheet the same jitter and tilt every frame, so the pile does not
    // flicker. next() keeps values below 1.
    std::mt19937 g(4711u);
    auto next = [&g] {
        const float v = std::generate_canonical<float, 24>(g);
        return v < 1.f ? v : 0.99999994f;
    };
    // Sheets close up as press (the progress) grows: 6.5 units apart at 0, 3.9 at 0.5, 1.3 at 1. A
    // bulge squeezes them further.
    const float step = (1.f - 0.8f * press) * 6.5f * U * (1.f - 0.4f * bulge);
    float yi = y;
    for (std::int32_t i = 0; i < S->work.pile_count; ++i) {
        const float j = (18.f * U * next() - 9.f * U) * (1.f - 0.7f * press);
        const float tilt = (18.f * next() - 9.f) * (1.f - press);
        yi = y - 15.f * U - static_cast<float>(i) * step;
        bunny::draw_sheet(x + j, yi, (1.f + 0.04f * bulge) * 96.f * U, 30.f * U, tilt, alpha);
    }
    // Returns the top the bunny stands on; an empty pile returns y unchanged.
    return yi - 10.5f * U;
}

bunny::Input hammer_scene(const bunny::Input& base, float cx, float y) {
    const float U = scene::unit();
    const float now = S->now;
    const Beat b = hammer_beat(now - S->work.started_at, S->fx.hop_index, S->fx.hit_a_index, S->fx.hit_b_index);
    // The squash is 1 at each hop's start and gone by u 0.16.
    const float landing = std::max(0.f, 1.f - b.u / 0.16f);
    if (b.hop) {
        sfx::play(sfx::Sound::plop, 0.7f, 0.9f + 0.05f * static_cast<float>(b.k % 5));
        // The boing rises in pitch with the shown progress.
        sfx::play(sfx::Sound::boing, 0.35f, 0.85f + 0.4f * S->work.progress_shown);
    }
    if (b.blow_a) {
        sfx::play(sfx::Sound::bonk, 0.8f, 0.9f + 0.2f * rnd());
        S->fx.hammer_at = now;
        hit_effect(cx - 48.f * U, y - 22.f * U, 1.f);
    }
    if (b.blow_b) {
        sfx::play(sfx::Sound::bonk, 0.8f, 0.9f + 0.2f * rnd());
        S->fx.hammer_at = now;
        hit_effect(cx + 48.f * U, y - 22.f * U, -1.f);
    }
    bunny::draw_ogre(cx - 210.f * U, y + 12.f * U, 175.f * U, 1, ogre_swing(b.u, kBlowA), now);
    // The second ogre's clock is offset so the two do not move alike.
    bunny::draw_ogre(cx + 210.f * U, y + 12.f * U, 175.f * U, -1, ogre_swing(b.u, kBlowB), now + 1.3f);

    // The pile bulges for 120 ms after a blow, and while the bunny lands.
    const float bulge = std::max({1.f - (now - S->fx.hammer_at) / 0.12f, 0.f, landing});
    const float s = now - S->fx.shake_at;
    // A damped shake lasting 0.25 s after each hit.
    const float dx = s < 0.25f ? 5.f * U * std::sin(90.f * s) * (1.f - 4.f * s) : 0.f;
    const float top = draw_pile(cx + dx, y, S->work.progress_shown, bulge, 1.f);

    bunny::Input in = base;
    in.pose = bunny::kHop;
    in.x = cx + dx;
    in.y = top + 10.f * U;
    in.size = 0.62f * base.size;
    in.hop = 46.f * U * std::sin(kPi * b.u);
    in.squash = landing;
    bunny::draw(in);
    draw_hitfx();
    return in;
}

bunny::Input parcel_scene(const bunny::Input& base, float cx, float y, float dt) {
    const float U = scene::unit();
    const float now = S->now;
    // The parcel shrinks to 65 % of its size as the shown progress reaches 1.
    const float P = (1.f - 0.35f * S->work.progress_shown) * 110.f * U;
    static const std::string no_label;
    bunny::draw_parcel(cx + 70.f * U, y, P, no_label, 1.f, 5.f * std::sin(18.f * now));
    // Four documents a second fly out, with the same carry-over of the fraction as the hearts.
    // Each flies right from the parcel's upper part.
    S->fx.flydoc_acc += 4.f * dt;
    while (S->fx.flydoc_acc >= 1.f) {
        S->fx.flydoc_acc -= 1.f;
        FlyDoc d;
        d.x0 = cx + 70.f * U;
        d.y0 = y - 0.8f * P;
        d.x1 = d.x0 + 40.f * U + 240.f * U * rnd();
        d.y1 = y - 60.f * U + 80.f * U * rnd();
        d.born = now;
        d.life = 0.6f + 0.3f * rnd();
        d.spin = 600.f * rnd() - 300.f;
        S->fx.flydocs.push_back(d);
        sfx::play(sfx::Sound::pop, 0.45f, 0.85f + 0.4f * rnd());
    }
    bunny::Input in = base;
    in.pose = bunny::kUnpacking;
    in.x = cx - 70.f * U;
    in.y = y;
    in.progress = S->work.progress_shown;
    bunny::draw(in);
    return in;
}

bunny::Input pack_done_scene(const bunny::Input& base, float cx, float y) {
    const float U = scene::unit();
    const float phase = S->now - S->react_at;
    const float q = phase / 0.45f;
    // The pressed pile fades out over the first 0.45 s.
    if (q < 1.f) draw_pile(cx, y, 1.f, 0.f, 1.f - q);
    const std::size_t parts = S->work.result.parts.size();
    // With more than one part, the label shows the count of parts.
    const std::string label = parts <= 1 ? base.label : i18n::fmt("parts.n", std::to_string(parts));
    const float b = clamp01(q) - 1.f;
    // b runs -1..0 over 0.45 s. The factor 1 + 2.9b³ + 1.9b² is 0 at the start, overshoots to
    // about 1.09 at b -0.3 and settles at 1, so the parcel pops up.
    const float size = (1.f + 2.9f * b * b * b + 1.9f * b * b) * 118.f * U;
    bunny::draw_parcel(cx, y, size, label, std::min(1.f, 2.f * std::min(q, 1.f)),
                       4.f * std::sin(6.f * phase) * std::exp(-2.f * phase));
    bunny::Input in = base;
    in.pose = bunny::kDone;
    // The bunny steps 170 units left over 0.8 s to make room for the parcel.
    in.x = cx - 170.f * U * ease_out_cubic(clamp01(phase / 0.8f));
    in.y = y;
    bunny::draw(in);
    return in;
}

}  // namespace app
