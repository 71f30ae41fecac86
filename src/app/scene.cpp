// The main window's scene: the drop zone with its marching border, the
// figure acting out the current mode, the effects around it and the status
// block.
#include <algorithm>
#include <cmath>

#include "app/scene.h"
#include "app/scene_util.h"
#include "app/widgets.h"
#include "app/work.h"

namespace app {

using scene::kPi;

namespace {

// What the figure does this frame, chosen before the job is collected so
// that the frame in which a job ends still shows it running.
enum class Figure { Drag, Hammer, Parcel, PackDone, UnpackDone, Base };

Figure choose_figure(bool drag) {
    if (drag) return Figure::Drag;
    if (S->mode == Mode::Busy && S->work.job)
        return S->work.job->task.kind == TaskKind::Unpack ? Figure::Parcel : Figure::Hammer;
    if (S->mode == Mode::Done && !S->work.result.cancelled) return S->work.unpack ? Figure::UnpackDone : Figure::PackDone;
    return Figure::Base;
}

void draw_zone(const SceneLayout& L, bool drag) {
    const float U = V->ui;
    const float now = S->now;
    if (!zone_in_backdrop()) card({L.zx, L.hh, L.zw, L.zh}, "zone", kZoneAlpha);
    const float alpha = drag ? 1.f : 0.7f;
    const float base = 0.04f * now;
    const float dash_phase = drag ? 220.f * now : (S->mode == Mode::Busy ? 140.f * now : 26.f * now);
    gpu::dashed_round_rect(L.zx, L.hh, L.zw, L.zh, kZoneRadius * U, (drag ? 3.5f : 2.4f) * U, 16.f * U, 11.f * U,
                           dash_phase, [base, alpha](float t) {
                               gpu::RGBA c = spectrum(base + t);
                               c.a = alpha;
                               return c;
                           });
    if (drag) gpu::dot(L.cx, L.hh + L.zh / 2.f, 0.55f * L.zw, {0.58f, 0.4f, 1.f, 0.1f});
}

// Stars that first converge onto the figure, then fly out.
void draw_levelup(const bunny::Input& fig) {
    const float U = V->ui;
    const float d = S->now - S->xp.levelup_at;
    if (!(d < 1.6f)) return;
    for (int i = 0; i < 10; ++i) {
        const float fi = static_cast<float>(i);
        const float th = fi * kPi / 5.f + 2.f * d;
        bunny::draw_star(fig.x + 140.f * U * std::cos(th) * d, fig.y - 120.f * U - 80.f * U * std::sin(th) * d - 60.f * U * d,
                         14.f * U, 30.f * fi + 220.f * d, std::min(1.f, 1.f - d / 1.6f));
    }
}

}  // namespace

SceneLayout scene_layout(float out_w, float out_h, float U, float T) {
    SceneLayout L;
    const float grow = 0.6f * T + 0.4f;
    L.hh = T > 1.f ? 38.f * U * grow + 16.f * U : 54.f * U;
    L.ft = T > 1.f ? 34.f * U * grow : 34.f * U;
    L.zw = std::max(0.f, std::min(980.f * U, out_w - 60.f * U));
    L.zx = out_w / 2.f - L.zw / 2.f;
    L.zh = std::max(0.f, out_h - L.hh - 16.f * U - L.ft);
    L.cx = L.zx + L.zw / 2.f;
    L.ground = std::min(L.hh + L.zh - 18.f * U, 0.86f * out_h);
    return L;
}

void draw_scene(float dt) {
    if (!V) return;
    const float U = V->ui;
    const SceneLayout L = scene_layout(static_cast<float>(V->out_w), static_cast<float>(V->out_h), U,
                                       gpu::text_scale());
    // Files dragged over a window whose job would not take them get no
    // welcome: the figure keeps working and the status says it is busy.
    const bool dragged = S->drop.over && S->drop.view == V;
    const bool drag = dragged && !work_running();
    draw_zone(L, drag);

    const float cx = L.cx, y = L.ground;
    bunny::Input in = base_bunny(cx, y, 190.f * U);
    const Figure fig = choose_figure(drag);
    finish_job_if_done(cx, y - 60.f * U);

    if (drag) {
        in.pose = bunny::kHover;
        bunny::draw(in);
    }
    draw_hearts(S->fx.hearts, drag, in, L.hh, dt);
    switch (fig) {
        case Figure::Drag:
            break;
        case Figure::Hammer:
            in = hammer_scene(in, cx, y);
            break;
        case Figure::Parcel:
            in = parcel_scene(in, cx, y, dt);
            break;
        case Figure::PackDone:
            in = pack_done_scene(in, cx, y);
            break;
        case Figure::UnpackDone:
            in.pose = bunny::kDone;
            bunny::draw(in);
            break;
        case Figure::Base:
            in.pose = S->mode == Mode::Failed ? bunny::kError : bunny::kIdle;
            apply_giggle(in);
            bunny::draw(in);
            if (in.pose == bunny::kSleep) draw_zzz(in);
            break;
    }
    S->scene_input = in;
    draw_docs();
    draw_particles();
    draw_levelup(in);
    draw_status(L, drag, dragged && !drag);
}

}  // namespace app
